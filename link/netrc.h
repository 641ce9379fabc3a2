#pragma once

#include <optional>
#include <string>

#include "link/nntp_client.h"

namespace tavik {

// Credentials for host from a file in netrc form ("machine", "login",
// "password"; "default" for any host; "macdef" blocks skipped). A file that
// others may read or write is refused, as the netrc rule has it, so a
// password is never taken from a file that is not private.
struct NetrcResult {
  bool ok = true;  // false: the file is refused or unreadable (see error)
  std::optional<Credentials> credentials;
  std::string error;
};

NetrcResult readNetrc(const std::string& path, const std::string& host);

// The credentials of host in text (the file's contents), without the
// permission check.
std::optional<Credentials> parseNetrc(const std::string& text, const std::string& host);

}  // namespace tavik
