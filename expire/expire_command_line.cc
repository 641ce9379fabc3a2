/*
 * Turns the program's arguments into the fields of an ExpireRun. parseExpireSwitches goes first:
 * it settles run.update, which decides how assignDays treats the archive file, and hands on a list
 * that is never empty. assignDays then walks that list once, carrying the latest number of days
 * forward to the names after it. Malformed input ends the process through expireUsage instead of
 * returning an error.
 */
#include "expire/expire_command_line.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "common/checked_file.h"
#include "common/fatal.h"
#include "common/visible_text.h"
#include "common/ini_item.h"
#include "platform/file.h"
#include "platform/file_system.h"

namespace tavik {
namespace {

const char* const kUsage[] = {
    "Usage :-",
    "tavexpir [-n] [-vv..] [<archive file>] <days> [<group> ...] [<days> <group> ...]",
    "Expires all news older than specified number of days.",
    "If no newsgroups are specified, all newsgroups are expired.",
    "The number of days applies to all newsgroups specified after it.",
    "The wildcard '*' may be specified as the last character in a newsgroup",
    "to match all groups which start with the same characters.",
    "The special value -1 for number of days means do not expire this group.",
    "Arguments are processed left to right, and the first argument which applies",
    "to a group is the one used.",
    "-n runs expire without actually updating your files, for test purposes",
    "-v turns on verbose mode - more v's for more information",
    "If <archive file> is specified, all expired text is appended to",
    "a file of that name.",
    "The special group name \"history\" indicates the KA9Q history file",
    "\nExamples :-",
    "tavexpir 10",
    "  Expires all news over 10 days old",
    "tavexpir 5 alt.alien.visitors 10 comp.lang.c*",
    "  Expires news over 5 days old in alt.alien.visitors,",
    "  and news over 10 days old in comp.lang.c, comp.lang.c++, comp.lang.clos",
    "  and comp.lang.clu.",
    "tavexpir 20 comp.lang.c++ 5 *",
    "  Expires news over 20 days old in comp.lang.c++,",
    "  and news over 5 days old in all other groups",
};

// "%d" of an argument made of minus signs and digits; false when no number
// can be read or it does not fit the 16-bit days field.
bool readDays(const std::string& text, int16_t* days) {
  char* end = nullptr;
  const char* start = text.c_str();
  // Reading stops at the first character that cannot continue the number, so "5-3" gives 5, while
  // "-" and "--5" give no number and fail. A value too large for long comes back as its limit and
  // fails the range test.
  long value = std::strtol(start, &end, 10);
  if (end == start || value < -32768 || value > 32767) return false;
  *days = static_cast<int16_t>(value);
  return true;
}

}  // namespace

void expireUsage() {
  for (const char* line : kUsage) std::printf("%s\n", line);
  std::fflush(stdout);
  std::exit(1);
}

// Only the characters are checked, so "-" passes here and is turned down by readDays. A group
// whose name is all digits cannot be named, as it is taken for days.
bool looksLikeDays(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c != '-' && (c < '0' || c > '9')) return false;
  }
  return true;
}

std::vector<std::string> parseExpireSwitches(int argc, char** argv, ExpireRun& run) {
  int next = 1;
  if (next < argc && std::string(argv[next]) == "-n") {
    run.update = false;
    ++next;
  }
  if (next < argc && std::string(argv[next]).rfind("-v", 0) == 0) {
    // "-vv" has length 3 and gives level 2; the letters after the first v are not checked.
    run.verbose = static_cast<int>(std::string(argv[next]).size()) - 1;
    ++next;
  }
  std::vector<std::string> rest;
  for (; next < argc; ++next) rest.emplace_back(argv[next]);
  // assignDays calls back() on this list, so it must hold at least one argument.
  if (rest.empty()) expireUsage();
  return rest;
}

void assignDays(const std::vector<std::string>& arguments, ExpireRun& run) {
  bool haveDays = false;
  int16_t days = 0;
  bool historyNamed = false;
  for (const std::string& argument : arguments) {
    if (looksLikeDays(argument)) {
      // -2 is refused as well: stored in a group, it would read as kNotNamed.
      if (!readDays(argument, &days) || days < EGroup::kNoExpire) expireUsage();
      haveDays = true;
      continue;
    }
    // A switch out of its place ("-v -n 10") is a usage error rather than
    // the name of an archive file.
    if (argument[0] == '-') expireUsage();
    // Before the first number a name can only be the archive file, and a second such name is a
    // usage error.
    if (!haveDays) {
      if (!run.archiveName.empty()) expireUsage();
      run.archiveName = argument;
      // Opened once to learn early that it can be written; a test run that
      // had to create it for that takes it away again.
      FileSystem& fs = FileSystem::current();
      // Asked before the open, because "ab" creates a missing file.
      const bool existed = fs.exists(run.archiveName);
      CheckedFile archive;
      archive.open(run.archiveName, "ab", "Archive file");
      archive.close();
      int ignored = 0;
      if (!run.update && !existed) fs.remove(run.archiveName, &ignored);
      run.archiveNameUnsynced = run.update && !existed;
      continue;
    }
    if (equalsNoCase(argument, "history")) {
      // A later "history" overwrites an earlier one, whereas a group keeps the first days it gets.
      run.historyDays = days;
      historyNamed = true;
      continue;
    }
    bool matched = false;
    for (EGroup* group = findGroup(*run.groups, argument); group != nullptr;
         group = findGroup(*run.groups, argument, group)) {
      matched = true;
      // The first match wins: with "20 comp.lang.c++ 5 *", comp.lang.c++ keeps 20 and the other
      // groups get 5. A group passed over here still counts as matched, so no "not found" is
      // printed.
      if (group->days == EGroup::kNotNamed) {
        group->days = days;
        run.anyGroup = true;
      }
    }
    if (!matched) std::printf("Group %s not found\n", visibleText(argument).c_str());
  }
  // A number with no names after it covers every group still unnamed: "10" alone sets all to 10,
  // and "5 alt.x 10" leaves alt.x at 5.
  if (looksLikeDays(arguments.back()) && haveDays) {
    for (int i = 0; i < run.groups->count(); ++i) {
      EGroup* group = run.groups->at(i);
      if (group->days == EGroup::kNotNamed) group->days = days;
    }
    run.anyGroup = true;
  }
  if (!run.anyGroup && !historyNamed) fatal("No groups to expire");
}

}  // namespace tavik
