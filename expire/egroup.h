#pragma once

#include <cstdint>
#include <string_view>

#include "newsbase/active_file.h"

namespace tavik {

// The expirer's group: an active-file line plus what the command line and the
// history pass decide for it.
class EGroup : public BaseGroup {
 public:
  static constexpr int16_t kNotNamed = -2;  // not named: left alone
  static constexpr int16_t kNoExpire = -1;  // named with "do not expire"

  using BaseGroup::BaseGroup;

  // Articles numbered below cutoff are removed; 0 until the history pass
  // finds the group's first article young enough to keep.
  uint32_t cutoff = 0;
  // Maximum age in days, or kNotNamed / kNoExpire.
  int16_t days = kNotNamed;
};

// The active file read into EGroups (every cutoff 0, every days kNotNamed).
class EGroupList : public BaseGroupList {
 public:
  explicit EGroupList(const DirIniItem& baseDir, bool dryRun = false);

  EGroup* at(int index) const { return static_cast<EGroup*>(groups().at(index)); }
  int count() const { return groups().count(); }
};

// The next group after `after` (from the front when null), in list order,
// that matches pattern: "" matches nothing, "abc*" every name beginning with
// "abc", anything else the name itself; case is ignored.
EGroup* findGroup(const EGroupList& list, std::string_view pattern, const EGroup* after = nullptr);

bool matchesGroupPattern(std::string_view name, std::string_view pattern);

}  // namespace tavik
