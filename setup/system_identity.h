#pragma once

#include <string>

namespace tavik {

// What the system knows about the user and the machine, for the values
// tavsetup offers. Any field may be empty.
struct SystemIdentity {
  std::string loginName;  // the password database's name for the user
  std::string fullName;   // its comment field up to the first ","
  std::string hostName;   // the first label of the host name
  std::string domainName; // the rest of a fully qualified host name
  std::string editor;     // VISUAL, else EDITOR
  std::string homeDir;    // HOME
};

SystemIdentity readSystemIdentity();

}  // namespace tavik
