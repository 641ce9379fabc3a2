/*
 * Turns the tavik.ini settings for the news server into a LinkConfig and opens an NntpClient from
 * it. makeLinkConfig checks and copies the values but opens no connection, and of the netrc it
 * stores only the path. openNewsServer later goes through nntpWithCredentials, which reads that
 * file, and hands the result to the client. A false return comes with *error set.
 */
#include "link/link_config.h"

#include <cstdlib>

#include "common/ini_item.h"
#include "link/netrc.h"
#include "platform/environment.h"

namespace tavik {

// A word is stored only when not empty, so runs of blanks give no empty arguments: "a  b " becomes
// "a" and "b", and a blank text gives no words.
std::vector<std::string> splitCommand(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

bool makeLinkConfig(const Settings& settings, LinkConfig* config, std::string* error) {
  NntpConfig& nntp = config->nntp;
  nntp.host = settings.nntpServer.value().empty() ? settings.newsServer.value()
                                                  : settings.nntpServer.value();
  const std::string& tls = settings.nntpTls.value();
  if (equalsNoCase(tls, "starttls")) {
    nntp.tls = TlsMode::kStartTls;
  } else if (equalsNoCase(tls, "nntps")) {
    nntp.tls = TlsMode::kNntps;
  } else if (equalsNoCase(tls, "none")) {
    nntp.tls = TlsMode::kNone;
  } else {
    *error = "Invalid value for NntpTls in tavik.ini (starttls, nntps or none)";
    return false;
  }
  // The TLS mode must be settled first, since it picks the default port that NntpPort may then
  // replace.
  nntp.port = nntp.tls == TlsMode::kNntps ? 563 : 119;
  const std::string& port = settings.nntpPort.value();
  if (!port.empty()) {
    char* end = nullptr;
    long number = std::strtol(port.c_str(), &end, 10);
    // Trailing characters, as in "119x", stop strtol early and are refused; a number too big for a
    // long comes back as the nearest limit and fails the range test.
    if (*end != '\0' || number < 1 || number > 65535) {
      *error = "Invalid value for NntpPort in tavik.ini";
      return false;
    }
    nntp.port = static_cast<int>(number);
  }
  nntp.caFile = settings.nntpCaFile.value();
  nntp.pace = paceLimitsFromEnvironment();
  config->authFile = settings.nntpAuthFile.value();
  if (config->authFile.empty()) {
    std::optional<std::string> home = environmentVariable("HOME");
    if (home && !home->empty()) config->authFile = *home + "/.netrc";
  }
  config->fetchFirst = settings.fetchFirst.value();
  if (config->fetchFirst < 0) {
    *error = "Invalid value for FetchFirst in tavik.ini";
    return false;
  }
  config->sendmail = splitCommand(settings.sendmail.value());
  config->newsServer = settings.newsServer.value();
  config->serverName = settings.serverName.value();
  return true;
}

bool nntpWithCredentials(const LinkConfig& config, NntpConfig* nntp, std::string* error) {
  *nntp = config.nntp;
  // Without a path no file is read and the credentials stay as config carries them.
  if (config.authFile.empty()) return true;
  NetrcResult netrc = readNetrc(config.authFile, nntp->host);
  if (!netrc.ok) {
    *error = netrc.error;
    return false;
  }
  nntp->credentials = netrc.credentials;
  return true;
}

bool openNewsServer(const LinkConfig& config, NntpClient* client, std::string* error) {
  NntpConfig nntp;
  if (!nntpWithCredentials(config, &nntp, error)) return false;
  if (client->open(nntp)) return true;
  *error = client->error();
  return false;
}

}  // namespace tavik
