/*
 * Turns the Mail* settings into a MailConfig, stopping at the first value it cannot use. The order
 * matters: protocol and TLS mode together give the default port, and the mailbox path gives the
 * directory of the rewrite marks. Values are checked even when no mail server is set, and on false
 * the config is left partly filled.
 */
#include "link/mail_config.h"

#include <cstdlib>
#include <optional>

#include "common/ini_item.h"
#include "platform/environment.h"

namespace tavik {

bool makeMailConfig(const Settings& settings, MailConfig* config, std::string* error) {
  config->server = settings.mailServer.value();
  const std::string& protocol = settings.mailProtocol.value();
  if (equalsNoCase(protocol, "imap")) {
    config->protocol = MailProtocol::kImap;
  } else if (equalsNoCase(protocol, "pop3")) {
    config->protocol = MailProtocol::kPop3;
  } else {
    *error = "Invalid value for MailProtocol in tavik.ini (imap or pop3)";
    return false;
  }
  const std::string& tls = settings.mailTls.value();
  if (equalsNoCase(tls, "starttls")) {
    config->tls = MailTls::kStartTls;
  } else if (equalsNoCase(tls, "tls")) {
    config->tls = MailTls::kTls;
  } else if (equalsNoCase(tls, "none")) {
    config->tls = MailTls::kNone;
  } else {
    *error = "Invalid value for MailTls in tavik.ini (starttls, tls or none)";
    return false;
  }
  bool imap = config->protocol == MailProtocol::kImap;
  // POP3 with starttls gives 110, IMAP with tls 993; MailPort, when set, replaces it.
  config->port = config->tls == MailTls::kTls ? (imap ? 993 : 995) : (imap ? 143 : 110);
  const std::string& port = settings.mailPort.value();
  if (!port.empty()) {
    char* end = nullptr;
    long number = std::strtol(port.c_str(), &end, 10);
    if (*end != '\0' || number < 1 || number > 65535) {
      *error = "Invalid value for MailPort in tavik.ini";
      return false;
    }
    config->port = static_cast<int>(number);
  }
  config->caFile = settings.mailCaFile.value();
  config->folder = settings.mailFolder.value().empty() ? "INBOX" : settings.mailFolder.value();
  const std::string& keep = settings.mailKeep.value();
  if (equalsNoCase(keep, "yes") || keep.empty()) {
    config->keep = true;
  } else if (equalsNoCase(keep, "no")) {
    config->keep = false;
  } else {
    *error = "Invalid value for MailKeep in tavik.ini (yes or no)";
    return false;
  }
  config->authFile = settings.mailAuthFile.value();
  // MailAuthFile comes first, then NntpAuthFile, then .netrc in HOME; with none of them the path
  // stays empty.
  if (config->authFile.empty()) config->authFile = settings.nntpAuthFile.value();
  if (config->authFile.empty()) {
    std::optional<std::string> home = environmentVariable("HOME");
    if (home && !home->empty()) config->authFile = *home + "/.netrc";
  }
  config->mailbox = settings.mailboxPath();
  // Keeps the slash: "/var/mail/joe" gives "/var/mail/". Without a slash rfind returns npos, and
  // npos + 1 wraps to 0, so the directory is empty and the mark's path relative.
  std::string directory = config->mailbox.substr(0, config->mailbox.rfind('/') + 1);
  config->rewriteMarks = {directory + settings.userId.value() + ".put",
                          settings.baseDir.value() + settings.userId.value() + ".put"};
  config->baseDir = settings.baseDir.value();
  return true;
}

}  // namespace tavik
