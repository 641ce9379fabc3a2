#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/collection.h"
#include "common/protected.h"

namespace tavik {

class DirIniItem;

// The fields of one line of the active file:
//   name file low high y        written "%s %s %08ld %08ld y\n" in text mode
// low is the last removed article, high the last filed one; the group holds
// high - low articles, numbered low + 1 .. high.
struct ActiveLine {
  std::string name;  // at most 60 characters
  std::string file;  // at most 8 characters, the group file in "newsbase/"
  uint32_t low = 0;
  uint32_t high = 0;
};

// Scans a line as "%60s %8s %lu %lu"; false when fewer fields are found, the
// count would be negative, the file name could reach outside the newsbase
// directory or a number is not one of 0 .. 2147483647.
bool parseActiveLine(std::string_view line, ActiveLine* fields);

// A group file name stays inside the newsbase directory: not empty, no "/",
// no "..", not ".".
bool activeFileNameValid(std::string_view file);
// An article number as the active file holds it: decimal digits only, at
// most 2147483647 (numbers are 32-bit signed in every index format).
bool activeNumberValid(std::string_view text);

// One group of the active file, as the command-line programs keep it.
class BaseGroup : public Protected {
 public:
  static constexpr std::size_t kMaxName = 60;
  static constexpr std::size_t kMaxFile = 8;

  // newsbaseDir is BaseDir + "newsbase/".
  BaseGroup(const ActiveLine& fields, std::string newsbaseDir);

  const std::string& name() const { return name_; }
  const std::string& file() const { return file_; }
  uint32_t low() const { return low_; }
  uint32_t high() const { return high_; }
  void setLow(uint32_t low) { low_ = low; }
  void setHigh(uint32_t high) { high_ = high; }
  // high - low: negative only for a broken line (high below low). Both lie
  // in 0..2147483647, so the difference fits 32 bits.
  int32_t count() const { return static_cast<int32_t>(static_cast<int64_t>(high_) - low_); }

  // "newsbase/" + file + extension: "" for the group file, ".cdx", ".idx" ...
  virtual std::string filePath(std::string_view extension) const;

  // The line the active file gets for this group, with its line feed.
  std::string activeLine() const;

 private:
  std::string name_;
  std::string file_;
  uint32_t low_;
  uint32_t high_;
  std::string newsbaseDir_;
};

using LCollectionBaseGroup = LCollectionOf<BaseGroup>;

// Every group of the active file, in case-sensitive name order once read.
// Owns its groups.
class BaseGroupList {
 public:
  // Makes the program's kind of group from the fields of one line.
  using Factory = std::function<BaseGroup*(const ActiveLine& fields, const std::string& newsbaseDir)>;

  // Reads BaseDir + "active", copying it to "active.tmp" on the way unless
  // dryRun (a run that writes nothing leaves nothing behind either). Stops
  // with "cannot open %s" when it is missing and "active file corrupt\n%s"
  // on a bad line, or on a line whose file name an earlier line uses.
  BaseGroupList(const DirIniItem& baseDir, Factory factory, bool dryRun = false);
  ~BaseGroupList();
  BaseGroupList(const BaseGroupList&) = delete;
  BaseGroupList& operator=(const BaseGroupList&) = delete;

  // Linear search, names compared without regard to case.
  BaseGroup* find(std::string_view name) const;

  // Rewrites the active file through "active.new". A write failure stops
  // with "Out of disk space writing active file" before "active" is touched.
  // beforeRename (when given) runs once "active.new" is on the disk, just
  // before it replaces "active": what must be on the disk before the new
  // numbers can be (directory syncs) is cheapest there, since the file's
  // own sync has just committed most of it. With syncName, the rename is on
  // the disk too when it returns, for a later step that relies on it (the
  // removal of the expiry mark); a lost rename is otherwise made up for by
  // the repair, which takes in what the history commits.
  void writeActive(const std::function<void()>& beforeRename = nullptr, bool syncName = true);

  // Inserts in sorted position / takes out, keeping the selection on the
  // same group.
  void add(BaseGroup* group);
  void remove(BaseGroup* group);

  LCollectionBaseGroup& groups() { return groups_; }
  const LCollectionBaseGroup& groups() const { return groups_; }
  int selected() const { return selected_; }
  void setSelected(int index) { selected_ = index; }

 private:
  std::string activePath(std::string_view suffix) const;

  std::string baseDir_;
  LCollectionBaseGroup groups_;
  // Lower-cased name -> first group of that name in list order; rebuilt
  // when the list changes. Filing looks up every name of every article.
  mutable std::unordered_map<std::string, BaseGroup*> byName_;
  mutable bool byNameValid_ = false;
  int selected_ = 0;
};

}  // namespace tavik
