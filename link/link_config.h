#pragma once

#include <string>
#include <vector>

#include "common/settings.h"
#include "link/nntp_client.h"

namespace tavik {

// tavlink's view of tavik.ini: the server, how to reach it, and the
// sendmail interface.
struct LinkConfig {
  NntpConfig nntp;
  std::string authFile;  // netrc form; read only when the server is used
  int fetchFirst = 500;
  std::vector<std::string> sendmail;  // program and its arguments
  std::string newsServer;             // NewsServer, for the gateway addresses
  std::string serverName;             // ServerName
};

// False with *error naming the setting whose value cannot be used.
bool makeLinkConfig(const Settings& settings, LinkConfig* config, std::string* error);

// The news server's connection with the credentials of the netrc (when one
// is set): false with *error when that file cannot be used.
bool nntpWithCredentials(const LinkConfig& config, NntpConfig* nntp, std::string* error);

// Opens client on the news server with those credentials; false with
// *error saying why it cannot.
bool openNewsServer(const LinkConfig& config, NntpClient* client, std::string* error);

// A command line split at blanks and tabs, without any shell's quoting:
// nothing in it is interpreted.
std::vector<std::string> splitCommand(const std::string& text);

}  // namespace tavik
