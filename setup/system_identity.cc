/*
 * Collects what the system knows about the user and host as defaults for the settings; whatever
 * cannot be found stays empty.
 */
#include "setup/system_identity.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <optional>

#include "platform/environment.h"

namespace tavik {
namespace {

std::string environmentOrEmpty(const char* name) {
  std::optional<std::string> value = environmentVariable(name);
  return value ? *value : std::string();
}

}  // namespace

SystemIdentity readSystemIdentity() {
  SystemIdentity identity;
  // The entry lies in storage that later calls may overwrite, so its strings are copied at once.
  if (const passwd* entry = ::getpwuid(::geteuid())) {
    if (entry->pw_name) identity.loginName = entry->pw_name;
    if (entry->pw_gecos) {
      identity.fullName = entry->pw_gecos;
      // Only the part before the first comma is the name: "Full Name,Room 5" becomes "Full Name".
      identity.fullName.resize(identity.fullName.find(',') == std::string::npos
                                   ? identity.fullName.size()
                                   : identity.fullName.find(','));
    }
  }
  if (identity.loginName.empty()) identity.loginName = environmentOrEmpty("LOGNAME");
  if (identity.loginName.empty()) identity.loginName = environmentOrEmpty("USER");

  // Only the local name: looking up the canonical name could reach the
  // network, which the suite never does.
  char host[HOST_NAME_MAX + 1] = {};
  // One byte less is offered than the zeroed buffer has, so a terminator remains even if the name
  // is cut.
  if (::gethostname(host, sizeof host - 1) == 0) {
    std::string name = host;
    std::size_t dot = name.find('.');
    // "news.example.org" gives the host "news" and the domain "example.org"; without a dot the
    // whole name is the host.
    identity.hostName = name.substr(0, dot);
    if (dot != std::string::npos) identity.domainName = name.substr(dot + 1);
  }

  identity.editor = environmentOrEmpty("VISUAL");
  if (identity.editor.empty()) identity.editor = environmentOrEmpty("EDITOR");
  identity.homeDir = environmentOrEmpty("HOME");
  return identity;
}

}  // namespace tavik
