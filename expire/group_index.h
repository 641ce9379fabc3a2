#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "expire/egroup.h"

namespace tavik {

// Group names as the history names them, looked up without regard to case,
// the first of equal names in list order winning, as a linear search of the
// active file would find it. One per thread: a lookup reuses its buffers.
class GroupIndex {
 public:
  explicit GroupIndex(const EGroupList& groups);
  EGroup* find(std::string_view name);

 private:
  std::unordered_map<std::string, EGroup*> byName_;
  std::string key_;  // reused: one lookup per copy of every article
  std::string lastName_;
  EGroup* last_ = nullptr;
  bool lastValid_ = false;
};

}  // namespace tavik
