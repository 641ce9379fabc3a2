#pragma once

#include <string>
#include <vector>

#include "link/link_config.h"
#include "link/link_log.h"

namespace tavik {

// One group the news server carries, as tavlink groups lists it.
struct ServerGroup {
  std::string name;
  long long count = 0;  // high - low + 1, or 0
  std::string description;
};

// tavlink groups [PATTERN]: LIST ACTIVE and LIST NEWSGROUPS with the
// pattern, joined by name and sorted in byte order.
class GroupLister {
 public:
  GroupLister(const LinkConfig& config, LinkLog& log) : config_(config), log_(log) {}
  // False, with the reason logged, when the server could not be asked.
  bool list(const std::string& pattern, std::vector<ServerGroup>* groups);

 private:
  const LinkConfig& config_;
  LinkLog& log_;
};

// The line printed for a group: name, count, and the description escaped;
// "(too long to add)" for a name tavsetup cannot take for its length.
std::string groupLine(const ServerGroup& group);

// An active line "name high low flag" as a group; false when it is not one.
bool parseServerActiveLine(const std::string& line, ServerGroup* group);

}  // namespace tavik
