/*
 * Builds the list of groups and carries their read marks between memory and the user's read list.
 * Loading adds the mail groups, then a group for each usable active line, and applies the read
 * list last, since its entries are matched to groups by name. Additions made through append end in
 * insertAt, which keeps the selection in place and tells the observer. Saving writes a temporary
 * file and renames it over the old list, so a failed write leaves the previous marks intact.
 */
#include "reader/group_list.h"

#include <memory>
#include <unordered_set>

#include "common/fatal.h"
#include "common/settings.h"
#include "common/trace_frame.h"
#include "newsbase/group_repair.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "reader/model_observer.h"
#include "reader/reader_state.h"
#include "reader/users_mail.h"

namespace tavik {
namespace {

constexpr std::size_t kActiveLineLimit = 1024;
constexpr char kCtrlZ = 26;
// The size of one read, not a limit: readWholeLine joins as many pieces as the line needs.
constexpr std::size_t kReadListPiece = 4096;

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A whole line, however long: a read list line is only as long as its
// writer made it, and nothing of it may be dropped.
bool readWholeLine(File& file, std::string* line) {
  line->clear();
  std::string piece;
  bool complete = false;
  while (!complete) {
    // At the end of the file, text already gathered is still returned as a line; false comes only
    // when there is none.
    if (!file.readLinePiece(piece, kReadListPiece, &complete)) return !line->empty();
    line->append(piece);
  }
  return true;
}

}  // namespace

GroupList::GroupList(ReaderState& state) : state_(state) {}

GroupList::~GroupList() { groups_.deleteAll(); }

void GroupList::load(const MailGroupSource& mailGroups) {
  TAVIK_TRACE("GroupList::load", "tavgroup");
  // The user's mailbox and the mail folders are listed before the news.
  if (mailGroups) {
    mailGroups(*this);
  } else {
    addMailGroups(*this, state_);
  }

  // An expiry stopped half way is settled first, as the next writer would,
  // so no group is shown half expired.
  settleInterruptedExpiry(state_.settings().baseDir, state_.settings().snewsCompat.value() != 0);
  const std::string path = state_.settings().baseDir.path("active");
  std::unique_ptr<File> active = File::open(path, "rb");
  if (active == nullptr) fatal("cannot open " + path);
  std::string line;
  int lineNumber = 0;
  // Two active lines must not lead to the same group file; the second one stops the program as a
  // corrupt active file.
  std::unordered_set<std::string> files;
  while (active->readLine(line, kActiveLineLimit)) {
    if (!line.empty() && line[0] == kCtrlZ) break;
    // Counted before the NUL test, so a skipped line still uses up its number: a group, a skipped
    // line and a group get 0 and 2 for the groups.
    const int number = lineNumber++;
    if (!line.empty() && line[0] == '\0') continue;
    NewsGroup* group = new NewsGroup(state_, line, number);
    if (!files.insert(group->file()).second) {
      fatal("active file corrupt at line " + std::to_string(number));
    }
    if (!append(group)) fatal("Out of memory");
  }
  readReadList();
}

bool GroupList::append(NewsGroup* group) { return insertAt(group, groups_.count()); }

// The selected group is remembered by pointer because the insertion shifts indexes: with item 3
// selected, inserting at 1 moves the selection to 4. A group that cannot be inserted is deleted
// here, so the caller must not use it after false.
bool GroupList::insertAt(NewsGroup* group, int index) {
  NewsGroup* selectedGroup = at(selected());
  if (groups_.insertAt(group, index) < 0) {
    delete group;
    return false;
  }
  if (selectedGroup != nullptr) select(indexOf(selectedGroup));
  state_.observer().groupListChanged(*this);
  return true;
}

// A linear search that respects case; it runs once for each read list entry that has a name.
NewsGroup* GroupList::find(std::string_view name) const {
  for (int i = 0; i < groups_.count(); ++i) {
    NewsGroup* group = groups_.at(i);
    if (group->name() == name) return group;
  }
  return nullptr;
}

std::string GroupList::readListPath() const {
  const Settings& settings = state_.settings();
  return settings.baseDir.path(settings.userId.value(), ".nrc");
}

void GroupList::readReadList() {
  TAVIK_TRACE("GroupList::readReadList", "tavgroup");
  std::unique_ptr<File> file = File::open(readListPath(), "rb");
  if (file == nullptr) return;
  // Each line is one entry, so a group name that begins with a digit is
  // never taken for a number of the entry before it.
  std::string entry;
  std::string line;
  bool open = false;
  while (readWholeLine(*file, &line)) {
    std::string_view text(line);
    while (!text.empty() && isWhite(text.back())) text.remove_suffix(1);
    // Trailing white space is cut first, so a backslash followed by blanks or a carriage return
    // still continues the line.
    const bool continues = !text.empty() && text.back() == '\\';
    if (continues) text.remove_suffix(1);
    entry.append(text);
    // The added blank keeps numbers apart at a join: "12\" followed by "13" gives 12 and 13, not
    // 1213.
    entry += ' ';
    open = continues;
    if (!continues) {
      readEntry(entry);
      entry.clear();
    }
  }
  // The file ended on a continued line, so its entry has not been handled yet.
  if (open) readEntry(entry);
}

// Takes the first word as the group name and the decimal numbers after it as read articles.
// Reading stops at the first thing that is not a number: "x.y 4 5 end 6" marks 4 and 5.
void GroupList::readEntry(std::string_view entry) {
  std::size_t at = 0;
  while (at < entry.size() && isWhite(entry[at])) ++at;
  std::size_t nameStart = at;
  while (at < entry.size() && !isWhite(entry[at])) ++at;
  if (at == nameStart) return;
  NewsGroup* group = find(entry.substr(nameStart, at - nameStart));
  if (group == nullptr) return;
  for (;;) {
    while (at < entry.size() && (isWhite(entry[at]) || entry[at] == '\\')) ++at;
    if (at == entry.size() || !isDigit(entry[at])) break;
    int64_t number = 0;
    for (; at < entry.size() && isDigit(entry[at]); ++at) {
      // Anything this large is outside every group; keep it from wrapping.
      if (number < 0x7fffffff) number = number * 10 + (entry[at] - '0');
    }
    // Checked before the narrowing cast: 4294967297 would otherwise turn into article 1.
    if (number <= 0x7fffffff) group->setBits(static_cast<int32_t>(number), kReadFlag);
  }
  group->setModified(false);
}

std::string GroupList::writeReadList(bool purgeMail) {
  TAVIK_TRACE("GroupList::writeReadList", "tavgroup");
  // Set only while the entries are written, so that a mail group can ask purgeMail() during its
  // own save.
  purgeMail_ = purgeMail;
  const std::string temporary = state_.settings().baseDir.path("tavik.tmp");
  std::unique_ptr<File> out = File::open(temporary, "w");
  if (out == nullptr) fatal("Cannot create " + temporary);
  for (int i = 0; i < groups_.count(); ++i) groups_.at(i)->writeReadListEntry(*out);
  purgeMail_ = false;
  bool written = out->sync() && !out->error();
  // close() stands first so that it runs even when the sync has failed.
  written = out->close() && written;
  out.reset();
  const char* const kAlert = "Out of disk space writing read list";
  if (!written) return kAlert;
  int error = 0;
  // The rename is the last step; until it succeeds the old read list is still the one in use.
  if (!FileSystem::current().rename(temporary, readListPath(), &error)) return kAlert;
  return std::string();
}

// An index with no group gives an empty text here, and a width of 0 in itemWidth.
std::string GroupList::itemText(int index) const {
  const NewsGroup* group = at(index);
  return group != nullptr ? group->listLine() : std::string();
}

int GroupList::itemWidth(int index) const {
  const NewsGroup* group = at(index);
  return group != nullptr ? group->lineWidth() : 0;
}

}  // namespace tavik
