/*
 * Builds the expirer's group list and finds groups in it by name or trailing-star pattern. The
 * function handed to the base list creates an EGroup for each line, which is what makes the
 * downcast in EGroupList::at valid.
 */
#include "expire/egroup.h"

#include "common/ini_item.h"

namespace tavik {

EGroupList::EGroupList(const DirIniItem& baseDir, bool dryRun)
    : BaseGroupList(
          baseDir,
          [](const ActiveLine& fields, const std::string& newsbaseDir) {
            return new EGroup(fields, newsbaseDir);
          },
          dryRun) {}

bool matchesGroupPattern(std::string_view name, std::string_view pattern) {
  if (pattern.empty()) return false;
  if (pattern.back() == '*') {
    // A lone "*" leaves an empty prefix and so matches every name. A star anywhere but at the end
    // is compared literally.
    std::string_view prefix = pattern.substr(0, pattern.size() - 1);
    return name.size() >= prefix.size() && equalsNoCase(name.substr(0, prefix.size()), prefix);
  }
  return equalsNoCase(name, pattern);
}

EGroup* findGroup(const EGroupList& list, std::string_view pattern, const EGroup* after) {
  int start = after == nullptr ? 0 : list.groups().indexOf(after) + 1;
  for (int i = start; i < list.count(); ++i) {
    EGroup* group = list.at(i);
    if (matchesGroupPattern(group->name(), pattern)) return group;
  }
  return nullptr;
}

}  // namespace tavik
