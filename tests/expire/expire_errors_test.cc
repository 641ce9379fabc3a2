// Every fatal stop of tavexpir, each shown on a small damaged news base.

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/expire/expire_fixture.h"

namespace tavik::testing {
namespace {

// Three articles in g.test: the first 20 days old, the others one day, so
// that 10 days removes exactly the first.
class DamagedBase {
 public:
  // Three articles are filed by the real unbatcher, so the cases start from files a program has
  // made. No cross-posts and no unknown groups means each article lies in g.test alone and its
  // place there can be told from its index. The check is an EXPECT because a fatal assertion
  // cannot be used in a constructor.
  DamagedBase() {
    ArticleOptions options;
    options.count = 3;
    options.groups = {"g.test"};
    options.crossPostRate = 0;
    options.unknownGroupRate = 0;
    articles = generateArticles(options);
    base.addBatch("b", makeBatch(articles));
    EXPECT_EQ(runIn(base, "batch/tavbatch", {}).exitCode, 0);
    std::map<std::string, long> ages = {{articles[0].messageId, 20 * kDay},
                                        {articles[1].messageId, kDay},
                                        {articles[2].messageId, kDay}};
    // at() throws for an identifier that is not one of the three, so a history line that does not
    // belong here cannot quietly get an age.
    dateHistory(base, [&](const std::string& id) { return ages.at(id); });
  }
  // The empty extension names the group file itself, ".cdx" its index and ".idx" the SNEWS index.
  std::string path(const std::string& ext) const { return base.groupFile("g", ext); }
  // Overwrites the first four bytes of a 24-byte index record, lowest byte first. For record 1 and
  // offset 1000000 (0x000F4240), bytes 24 to 27 become 40 42 0F 00. The record must exist, since
  // nothing here checks the length: 0 to 2 for the three articles.
  void setOffset(int record, uint32_t offset) const {
    std::string cdx = readFile(path(".cdx"));
    for (int i = 0; i < 4; ++i) cdx[record * 24 + i] = static_cast<char>(offset >> (8 * i));
    writeFile(path(".cdx"), cdx);
  }
  std::vector<std::string> snewsLines() const { return splitLines(readFile(path(".idx"))); }
  // Takes lines without their ends and gives every one CR LF, the last included. A line may change
  // its length, as the whole file is written anew.
  void setSnewsLines(const std::vector<std::string>& lines) const {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    writeFile(path(".idx"), text);
  }

  NewsBase base{{{"g.test", "g"}}};
  // Kept in the order of generation: articles[0] is the old one that "10" expires, the other two
  // stay.
  std::vector<GeneratedArticle> articles;
};

struct FatalCase {
  const char* name;
  // Runs on a fresh, sound base just before the program does. It must leave the group file alone,
  // because the test compares that file with its state before the damage.
  std::function<void(DamagedBase&)> damage;
  std::vector<std::string> args;
  std::string message;  // standard error begins with it
};

class ExpireFatal : public ::testing::TestWithParam<FatalCase> {};

// Each case gets its own base, so no damage reaches the next one. The SNEWS index is not among the
// files compared at the end, as the repair may make it anew before the stop.
TEST_P(ExpireFatal, StopsWithItsMessage) {
  const FatalCase& c = GetParam();
  DamagedBase damaged;
  std::string cdx = readFile(damaged.path(".cdx"));
  std::string groupFile = readFile(damaged.path(""));
  c.damage(damaged);
  // Read after the damage, unlike the group file: several cases change the index themselves, and
  // the run has to leave even the damaged bytes as they are.
  std::string damagedCdx = readFile(damaged.path(".cdx"));
  std::string active = damaged.base.activeText();
  ProgramResult result = runExpire(damaged.base, c.args);
  EXPECT_EQ(result.exitCode, 1);
  // Only the beginning is compared, so a case can leave out what follows, such as the rest of an
  // identifier after "<gen1.". If the program wrote less than the message, substr gives all there
  // is and the comparison fails without throwing.
  EXPECT_EQ(result.err.substr(0, c.message.size()), c.message) << result.err;
  // A stop before the replacements leaves the group as it was.
  EXPECT_EQ(readFile(damaged.path("")), groupFile);
  EXPECT_EQ(readFile(damaged.path(".cdx")), damagedCdx);
  EXPECT_EQ(damaged.base.activeText(), active);
}

// Puts another offset into the first eight characters of a SNEWS line and keeps the rest. The
// offset must have eight characters itself, or the fields after it move. A line shorter than eight
// makes substr throw.
std::string snewsCorruptOffset(const std::string& line, const char* offset) {
  return offset + line.substr(8);
}

// Most cases run with "10", which has real work to do: one article goes, two stay. Cutting the
// index to 24 bytes leaves one record of three, and 0xFFFFFFFF is -1 when read as a signed 32-bit
// offset. "history.snw" and "history" are different files: the second is the KA9Q history, named
// on the command line as the group "history".
INSTANTIATE_TEST_SUITE_P(
    Messages, ExpireFatal,
    ::testing::Values(
        FatalCase{"IndexTooShort",
                  [](DamagedBase& d) { writeFile(d.path(".cdx"), readFile(d.path(".cdx")).substr(0, 24)); },
                  {"10"}, "Index corrupt\n"},
        FatalCase{"NegativeOffset", [](DamagedBase& d) { d.setOffset(1, 0xFFFFFFFFu); }, {"10"},
                  "Index corrupt - offset < 0\n"},
        // The last record no longer matches the SNEWS index's last line, so
        // the repair makes that index anew from the records: the SNEWS pass
        // meets the damage first.
        FatalCase{"OffsetGoesBack",
                  [](DamagedBase& d) {
                    // One less than the offset of record 1, the smallest step that makes record 2
                    // go back.
                    d.setOffset(2, static_cast<uint32_t>(readIndex(d.path(".cdx"))[1].offset - 1));
                  },
                  {"10"}, "SNEWS index corrupt\n"},
        FatalCase{"OffsetPastTheGroupFile",
                  [](DamagedBase& d) {
                    // Both later records are raised, and 1000000 is still below 1000100. The
                    // offsets keep ascending, so the stop comes from the seek and not from a check
                    // of their order.
                    d.setOffset(1, 1000000);
                    d.setOffset(2, 1000100);
                  },
                  {"10"}, "Seek error on input file\n"},
        FatalCase{"SnewsLineWithoutNumbers",
                  [](DamagedBase& d) {
                    std::vector<std::string> lines = d.snewsLines();
                    // The middle line is the one damaged. A changed last line would no longer
                    // match the last record, and the repair would replace the index together with
                    // the damage.
                    lines[1] = "garbage";
                    d.setSnewsLines(lines);
                  },
                  {"10"}, "SNEWS index corrupt\n"},
        FatalCase{"SnewsOffsetsOutOfOrder",
                  [](DamagedBase& d) {
                    std::vector<std::string> lines = d.snewsLines();
                    // Swaps the first two lines for the same reason: the last line still matches
                    // the last record.
                    std::swap(lines[0], lines[1]);
                    d.setSnewsLines(lines);
                  },
                  {"10"}, "SNEWS index corrupt\n"},
        FatalCase{"SnewsKeptLineBeforeTheCut",
                  [](DamagedBase& d) {
                    std::vector<std::string> lines = d.snewsLines();
                    lines[1] = snewsCorruptOffset(lines[1], "00000005");
                    d.setSnewsLines(lines);
                  },
                  {"10"}, "SNEWS index corrupt - offset < last\n"},
        FatalCase{"EmptyHistory",
                  [](DamagedBase& d) { writeFile(d.base.baseDir() + "history.snw", ""); }, {"10"},
                  "Empty history.snw file\n"},
        FatalCase{"NothingNamed", [](DamagedBase&) {}, {"5", "no.such.group"},
                  "No groups to expire\n"},
        FatalCase{"TransportHistoryToNothing",
                  [](DamagedBase& d) { writeFile(d.base.baseDir() + "history", "<a@x>\n"); },
                  {"0", "history"},
                  "History would be pruned to nothing - history prune abandoned\n"},
        FatalCase{"TransportHistoryWithoutTheMessage",
                  [](DamagedBase& d) { writeFile(d.base.baseDir() + "history", "<a@x>\n"); },
                  {"5", "history"}, "Cannot find message <gen1."},
        FatalCase{"TransportHistoryMissing", [](DamagedBase&) {}, {"5", "history"},
                  "Error opening KA9Q history file\n"},
        FatalCase{"HistoryMissing",
                  [](DamagedBase& d) { ::unlink((d.base.baseDir() + "history.snw").c_str()); },
                  {"10"}, "Error opening history file\n"},
        FatalCase{"SnewsIndexMissing", [](DamagedBase& d) { ::unlink(d.path(".idx").c_str()); },
                  {"10"}, "Error opening g.test\n"},
        FatalCase{"ArchiveNotWritable", [](DamagedBase&) {}, {"/no/such/dir/old.txt", "10"},
                  "Error opening Archive file\n/no/such/dir/old.txt\nusing mode ab\n"}),
    [](const ::testing::TestParamInfo<FatalCase>& info) { return std::string(info.param.name); });

// Group a.test is finished when b.test runs out of space. Its files have been replaced by then, so
// "active" must get its new numbers although the program stops with an error; otherwise the two
// would disagree. Writing to /dev/full fails with "no space left", which makes the symbolic link a
// full disk for one file.
TEST(ExpireOutOfSpace, WritesTheActiveFileBeforeStopping) {
  NewsBase base{{{"a.test", "a"}, {"b.test", "b"}}};
  ArticleOptions options;
  options.count = 10;
  options.groups = {"a.test", "b.test"};
  options.crossPostRate = 0;
  options.unknownGroupRate = 0;
  std::vector<GeneratedArticle> articles = generateArticles(options);
  base.addBatch("b", makeBatch(articles));
  ASSERT_EQ(runIn(base, "batch/tavbatch", {}).exitCode, 0);
  std::map<std::string, long> ages;
  for (std::size_t i = 0; i < articles.size(); ++i) {
    // Articles 0 to 5 are past the 10 days, 6 to 9 are not.
    ages[articles[i].messageId] = i < 6 ? 20 * kDay : kDay;
  }
  dateHistory(base, [&](const std::string& id) { return ages.at(id); });
  // Taken before the run, to show at the end that the old index was not touched while the new one
  // could not be written.
  std::string bIndex = readFile(base.groupFile("b", ".cdx"));
  // The new index of the second group goes to a full disk.
  ASSERT_EQ(::symlink("/dev/full", base.groupFile("b", ".tdx").c_str()), 0);

  ProgramResult result = runExpire(base, {"10"});
  EXPECT_EQ(result.exitCode, 1);
  // Compares all of standard error, so a second message would fail the test too.
  EXPECT_EQ(result.err, "\nOut of disk space writing " + base.groupFile("b", ".tdx") + " !!!\n");
  std::vector<ActiveEntry> active = parseActive(base.activeText());
  EXPECT_GT(findActive(active, "a.test")->low, 0u) << "the finished group keeps its numbers";
  // Zero is the value from before the run: b.test must not get numbers for an expiry that did not
  // happen.
  EXPECT_EQ(findActive(active, "b.test")->low, 0u);
  expectConsistent(base, "a.test", "a");
  expectConsistent(base, "b.test", "b");
  EXPECT_EQ(readFile(base.groupFile("b", ".cdx")), bIndex);
}

// The usage text goes to standard output, yet the exit code is 1. The whole text is compared, so
// any change of wording has to be made here as well.
TEST(ExpireCommandLine, NoArgumentsPrintTheUsageText) {
  NewsBase base;
  ProgramResult result = runExpire(base, {});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out,
            "Tavexpir 1.0 - delete old news from group files\n"
            "Usage :-\n"
            "tavexpir [-n] [-vv..] [<archive file>] <days> [<group> ...] [<days> <group> ...]\n"
            "Expires all news older than specified number of days.\n"
            "If no newsgroups are specified, all newsgroups are expired.\n"
            "The number of days applies to all newsgroups specified after it.\n"
            "The wildcard '*' may be specified as the last character in a newsgroup\n"
            "to match all groups which start with the same characters.\n"
            "The special value -1 for number of days means do not expire this group.\n"
            "Arguments are processed left to right, and the first argument which applies\n"
            "to a group is the one used.\n"
            "-n runs expire without actually updating your files, for test purposes\n"
            "-v turns on verbose mode - more v's for more information\n"
            "If <archive file> is specified, all expired text is appended to\n"
            "a file of that name.\n"
            "The special group name \"history\" indicates the KA9Q history file\n"
            "\n"
            "Examples :-\n"
            "tavexpir 10\n"
            "  Expires all news over 10 days old\n"
            "tavexpir 5 alt.alien.visitors 10 comp.lang.c*\n"
            "  Expires news over 5 days old in alt.alien.visitors,\n"
            "  and news over 10 days old in comp.lang.c, comp.lang.c++, comp.lang.clos\n"
            "  and comp.lang.clu.\n"
            "tavexpir 20 comp.lang.c++ 5 *\n"
            "  Expires news over 20 days old in comp.lang.c++,\n"
            "  and news over 5 days old in all other groups\n");
}

struct ArgumentCase {
  const char* name;
  std::vector<std::string> args;
  // True if the arguments must be refused; "out" is then not looked at.
  bool usage;
  std::string out;  // a line of the report, or a message
};

class ExpireArguments : public ::testing::TestWithParam<ArgumentCase> {};

// Four names begin with "comp.lang.c", and one of them is exactly that, so a pattern with '*' and
// a plain name give different results.
const std::vector<Group> kLangGroups = {{"alt.alien.visitors", "aav"}, {"comp.lang.c", "clc"},
                                        {"comp.lang.c++", "clcpp"},    {"comp.lang.clos", "clos"},
                                        {"comp.lang.clu", "clu"},      {"misc.misc", "misc"}};

// Builds the start of a report line. The name is padded to 36 characters and cut there, the days
// are set right in four: 10 gives " :   10 ". The newline in front ties the match to the beginning
// of a line, so a name cannot match inside a longer one.
std::string dayColumn(const std::string& name, int days) {
  char text[64];
  std::snprintf(text, sizeof text, "\n%-36.36s : %4d ", name.c_str(), days);
  return text;
}

TEST_P(ExpireArguments, AssignDaysOrPrintUsage) {
  const ArgumentCase& c = GetParam();
  NewsBase base(kLangGroups);
  // One history line is enough to get past the stop for an empty history. No articles are filed,
  // which is why the table expects "0     0kB".
  writeFile(base.baseDir() + "history.snw", "<a@x> 100 junk 00000001  \r\n");
  ProgramResult result = runExpire(base, c.args);
  if (c.usage) {
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.out.find("Usage :-\n"), std::string::npos) << result.out;
  } else {
    EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
  }
}

// Joining two day columns also checks that the lines follow each other. In FirstArgumentWins,
// comp.lang.c++ fits both arguments and gets 20 from the first, while comp.lang.c gets 5 through
// "*". In PrefixPattern no argument fits junk, which shows as -2. A word before the days is an
// archive, so a second one is refused; after the days, "old.txt" is a group.
INSTANTIATE_TEST_SUITE_P(
    Table, ExpireArguments,
    ::testing::Values(
        ArgumentCase{"SwitchesOutOfOrder", {"-v", "-n", "10"}, true, ""},
        ArgumentCase{"DaysBelowMinusOne", {"-3"}, true, ""},
        ArgumentCase{"OnlySwitches", {"-n", "-vv"}, true, ""},
        ArgumentCase{"TwoArchives", {"a.txt", "b.txt", "5"}, true, ""},
        ArgumentCase{"AllGroups", {"-n", "10"}, false, dayColumn("misc.misc", 10)},
        ArgumentCase{"FirstArgumentWins", {"-n", "20", "comp.lang.c++", "5", "*"}, false,
                     dayColumn("comp.lang.c", 5) + "     0     0kB" + dayColumn("comp.lang.c++", 20)},
        ArgumentCase{"PrefixPattern", {"-n", "5", "alt.alien.visitors", "10", "comp.lang.c*"}, false,
                     dayColumn("comp.lang.clu", 10) + "     0     0kB" + dayColumn("junk", -2)},
        ArgumentCase{"UnmatchedGroup", {"-n", "7", "old.txt", "misc.misc"}, false,
                     "Group old.txt not found\n"},
        ArgumentCase{"CaseIgnored", {"-n", "7", "MISC.Misc"}, false, dayColumn("misc.misc", 7)}),
    [](const ::testing::TestParamInfo<ArgumentCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavik::testing
