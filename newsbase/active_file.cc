/*
 * Reads the active file into a sorted list of groups and writes that list back. The constructor
 * takes one group from each line, copying the lines to a ".tmp" file unless it is a dry run, and
 * calls fatal on a line that does not parse or repeats a group file. Lookups use a lower-case name
 * index that is built on demand and marked stale by add and remove. Writing goes to a ".new" file
 * first, which then replaces the active file by a rename.
 */
#include "newsbase/active_file.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "common/checked_file.h"
#include "common/fatal.h"
#include "common/ini_item.h"
#include "platform/file.h"
#include "platform/file_system.h"

namespace tavik {
namespace {

constexpr std::size_t kActiveLineLimit = 1023;
constexpr char kCtrlZ = 0x1A;

int compareNames(const BaseGroup* a, const BaseGroup* b) {
  return std::strcmp(a->name().c_str(), b->name().c_str());
}

}  // namespace

// The fields are filled before the last test, so they may hold values even when the result is
// false: low 5 with high 4 fails, 5 with 5 passes. Text after the fourth field is ignored.
bool parseActiveLine(std::string_view line, ActiveLine* fields) {
  std::string copy(line.substr(0, kActiveLineLimit));
  // The widths 60 and 8 in the scans must not exceed kMaxName and kMaxFile, as sscanf adds a
  // terminating zero.
  char name[BaseGroup::kMaxName + 1] = {};
  char file[BaseGroup::kMaxFile + 1] = {};
  unsigned long low = 0;
  unsigned long high = 0;
  if (std::sscanf(copy.c_str(), "%60s %8s %lu %lu", name, file, &low, &high) < 4) return false;
  // The numbers as the scan split them, to check what %lu lets through
  // (a sign, a value past 32 bits).
  char lowText[16] = {};
  char highText[16] = {};
  if (std::sscanf(copy.c_str(), "%*60s %*8s %15s %15s", lowText, highText) < 2 ||
      !activeNumberValid(lowText) || !activeNumberValid(highText) || !activeFileNameValid(file)) {
    return false;
  }
  // Written back at the start of a line, such a name would end the file for
  // every reader and hide the groups after it.
  if (name[0] == kCtrlZ) return false;
  fields->name = name;
  fields->file = file;
  fields->low = static_cast<uint32_t>(low);
  fields->high = static_cast<uint32_t>(high);
  return fields->high >= fields->low;
}

// filePath joins the name to the newsbase directory as it stands, so it has to name an entry
// directly in that directory; a "/" or ".." could lead elsewhere.
bool activeFileNameValid(std::string_view file) {
  return !file.empty() && file != "." && file.find('/') == std::string_view::npos &&
         file.find("..") == std::string_view::npos;
}

// Ten digits are as many as INT32_MAX has, and too few to overflow value. 2147483647 passes,
// 2147483648 does not; leading zeros, as activeLine writes them, are accepted.
bool activeNumberValid(std::string_view text) {
  if (text.empty() || text.size() > 10) return false;
  unsigned long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value <= INT32_MAX;
}

BaseGroup::BaseGroup(const ActiveLine& fields, std::string newsbaseDir)
    : name_(fields.name),
      file_(fields.file),
      low_(fields.low),
      high_(fields.high),
      newsbaseDir_(std::move(newsbaseDir)) {}

// Plain concatenation: newsbaseDir_ must already end in "/".
std::string BaseGroup::filePath(std::string_view extension) const {
  std::string path = newsbaseDir_ + file_;
  path.append(extension);
  return path;
}

// Must stay readable by parseActiveLine. Name comp.test, file 12, low 1 and high 42 give
// "comp.test 12 00000001 00000042 y\n".
std::string BaseGroup::activeLine() const {
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, " %08lu %08lu y\n", static_cast<unsigned long>(low_),
                static_cast<unsigned long>(high_));
  return name_ + " " + file_ + numbers;
}

BaseGroupList::BaseGroupList(const DirIniItem& baseDir, Factory factory, bool dryRun)
    : baseDir_(baseDir.value()) {
  std::unique_ptr<File> active = File::open(activePath(""), dryRun ? "rb" : "r+b");
  std::unique_ptr<File> copy;
  if (!dryRun) copy = File::open(activePath(".tmp"), "wb");
  if (!active) fatal("cannot open " + activePath(""));
  std::string newsbaseDir = baseDir_ + "newsbase/";
  std::unordered_set<std::string> files;
  std::string line;
  std::string rest;
  bool complete = true;
  while (active->readLinePiece(line, kActiveLineLimit, &complete)) {
    if (!line.empty() && line[0] == kCtrlZ) break;
    if (copy) copy->write(line);
    // The rest of an overlong line is read here so that the next round starts at a new line. It
    // goes into the copy, but only the first piece is parsed.
    while (!complete && active->readLinePiece(rest, kActiveLineLimit, &complete)) {
      if (copy) copy->write(rest);
    }
    ActiveLine fields;
    if (!parseActiveLine(line, &fields)) fatal("active file corrupt\n" + line);
    // Two groups in one group file would interleave their articles.
    if (!files.insert(fields.file).second) fatal("active file corrupt\n" + line);
    groups_.append(factory(fields, newsbaseDir));
  }
  groups_.setComparison(compareNames);
  groups_.sort();
  byNameValid_ = false;
}

BaseGroupList::~BaseGroupList() { groups_.deleteAll(); }

std::string BaseGroupList::activePath(std::string_view suffix) const {
  std::string path = baseDir_ + "active";
  path.append(suffix);
  return path;
}

namespace {

std::string lowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return lower;
}

}  // namespace

BaseGroup* BaseGroupList::find(std::string_view name) const {
  if (!byNameValid_) {
    byName_.clear();
    for (int i = 0; i < groups_.count(); ++i) {
      byName_.emplace(lowerAscii(groups_.at(i)->name()), groups_.at(i));
    }
    byNameValid_ = true;
  }
  auto found = byName_.find(lowerAscii(name));
  return found == byName_.end() ? nullptr : found->second;
}

void BaseGroupList::writeActive(const std::function<void()>& beforeRename, bool syncName) {
  FileSystem& fs = FileSystem::current();
  int ignored = 0;
  fs.remove(activePath(".tmp"), &ignored);
  CheckedFile out;
  out.open(activePath(".new"), "w", "new newsgroups index");
  for (int i = 0; i < groups_.count(); ++i) {
    if (!out->write(groups_.at(i)->activeLine())) fatal("Out of disk space writing active file");
  }
  // The new file must be complete on disk before it replaces the old one.
  if (!out->sync() || out->error()) fatal("Out of disk space writing active file");
  if (!out->close()) fatal("Out of disk space writing active file");
  out.close();
  // Runs when the new file is on disk and the old one still in place, so work that must come
  // before the switch belongs here.
  if (beforeRename) beforeRename();
  if (!fs.rename(activePath(".new"), activePath(""), &ignored)) {
    fatal("cannot rename " + activePath(".new") + " to " + activePath("") + ": " +
          errorText(ignored));
  }
  if (syncName && !fs.syncDirectoryOf(activePath(""), &ignored)) {
    fatal("cannot sync directory " + containingDirectory(activePath("")) + ": " +
          errorText(ignored));
  }
}

void BaseGroupList::add(BaseGroup* group) {
  // selected_ is an index, so the group itself is remembered and looked up again: with 3 selected,
  // a group inserted at 1 moves the selection to 4.
  BaseGroup* selectedGroup = groups_.at(selected_);
  groups_.insertSorted(group);
  byNameValid_ = false;
  if (selectedGroup) selected_ = groups_.indexOf(selectedGroup);
}

void BaseGroupList::remove(BaseGroup* group) {
  BaseGroup* selectedGroup = groups_.at(selected_);
  groups_.remove(group);
  byNameValid_ = false;
  // If another group was removed, the selection follows its group. If the selected one went, the
  // index stays and now means the group after it; past the end it falls back to the last group, or
  // to 0 in an empty list.
  int index = selectedGroup ? groups_.indexOf(selectedGroup) : -1;
  if (index >= 0) {
    selected_ = index;
  } else if (selected_ >= groups_.count()) {
    selected_ = groups_.count() > 0 ? groups_.count() - 1 : 0;
  }
}

}  // namespace tavik
