// End-to-end runs of tavexpir on news bases filed by tavbatch.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/expire/expire_fixture.h"

namespace tavik::testing {
namespace {

// Runs the expiry program on small news bases and compares the files it leaves, and often its
// report, with values worked out separately. A base is filled by generating articles, filing them
// with batch/tavbatch and redating the history, so each article's age is known before expiry
// starts. FiledBase does this for forty articles in three groups and takes snapshots to compare
// with, SmallBase does it for one group with ages chosen by each test, and TransportHistory adds a
// second history file on top of SmallBase. Expected values that depend on the old state have to be
// read before the run, because a real run rewrites the history, the indexes and the article text.
const std::vector<Group> kGroups = {
    {"comp.lang.c", "clc"}, {"misc.misc", "misc"}, {"rec.humor", "humor"}};

// Builds the expected report row without a line feed. The caller adds one, so a row with
// unexpected deletion columns would not match. Sizes are cut to whole kilobytes: 2047 bytes print
// as 1kB.
std::string reportLine(const std::string& name, int days, long articlesAfter, long bytesAfter,
                       long articlesDeleted, long bytesDeleted) {
  char line[256];
  // n is the length written so far, and the deletion columns are appended at that offset. The name
  // is padded or cut to exactly 36 columns.
  int n = std::snprintf(line, sizeof line, "%-36.36s : %4d %6ld%6ldkB", name.c_str(), days,
                        articlesAfter, bytesAfter / 1024);
  if (articlesDeleted != 0) {
    std::snprintf(line + n, sizeof line - n, "  %6ld%6ldkB", articlesDeleted, bytesDeleted / 1024);
  }
  return line;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Forty articles over three groups, some cross-posted, filed by tavbatch;
// history line i (in filing order) is (39 - i) / 2 days and ten minutes old.
class FiledBase : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running. The steps depend on their order:
  // order_ must be full before the history is dated, because ageOf looks identifiers up with at(),
  // which throws for an unknown one.
  void SetUp() override {
    ArticleOptions options;
    options.count = 40;
    options.groups = {"comp.lang.c", "misc.misc", "rec.humor"};
    options.crossPostRate = 0.3;
    options.minBody = 300;
    options.maxBody = 3000;
    articles_ = generateArticles(options);
    base_.addBatch("batch1", makeBatch(articles_));
    ProgramResult filed = runIn(base_, "batch/tavbatch", {});
    ASSERT_EQ(filed.exitCode, 0) << filed.err;
    for (std::size_t i = 0; i < articles_.size(); ++i) order_[articles_[i].messageId] = i;
    dateHistory(base_, [this](const std::string& id) { return ageOf(id); });
    for (const Group& group : kGroups) before_[group.name] = snapshot(base_, group.name, group.file);
  }

  long ageOf(const std::string& id) const {
    long index = static_cast<long>(order_.at(id));
    // Multiplying before halving keeps the half days. Index 19 gives 20 / 2 = 10 days and ten
    // minutes, index 20 gives 9 days, 12 hours and ten minutes, so a limit of 10 days makes
    // indexes 0 to 19 old and 20 to 39 young.
    return (39 - index) * kDay / 2 + 600;
  }

  // The first number of a copy younger than days in the group, else high.
  long expectedCutoff(const std::string& group, int days) const {
    // Reads the history as it is now, so after a real run the result would describe the shortened
    // file. Callers use it before the run, or after a dry run that left the history alone.
    std::string history = base_.historyText();
    for (const std::string& line : splitLines(history)) {
      std::vector<std::string> w = words(line);
      // The division drops part days, so an article of 9 days and 12 hours counts as 9 and is
      // young for a limit of 10.
      if (ageOf(w[0]) / kDay >= days) continue;
      // Words 0 and 1 are the identifier and the date; group and number pairs follow. As lines
      // stand in filing order, oldest first, the first young line naming the group holds its
      // lowest young number.
      for (std::size_t i = 2; i + 1 < w.size(); i += 2) {
        if (w[i] == group) return std::stol(w[i + 1]);
      }
    }
    // With no young copy the cut falls on the newest article, which stays however old it is.
    return static_cast<long>(before_.at(group).high);
  }

  std::map<std::string, long> sizes() const {
    std::map<std::string, long> result;
    for (const Group& group : kGroups) {
      result[group.name] = static_cast<long>(readFile(base_.groupFile(group.file)).size());
    }
    return result;
  }

  // Every file under the news base, by path.
  std::map<std::string, std::string> allFiles() const {
    std::map<std::string, std::string> files;
    files["active"] = base_.activeText();
    files["history.snw"] = base_.historyText();
    for (const Group& group : kGroups) {
      for (const char* ext : {"", ".cdx", ".idx"}) {
        files[group.file + ext] = readFile(base_.groupFile(group.file, ext));
      }
    }
    return files;
  }

  NewsBase base_{kGroups};
  std::vector<GeneratedArticle> articles_;
  std::map<std::string, std::size_t> order_;
  // State of each group after filing and before expiry, by group name; expected lows, highs and
  // article texts come from here.
  std::map<std::string, GroupSnapshot> before_;
};

TEST_F(FiledBase, RemovesOldArticlesAndKeepsEveryFileInStep) {
  std::map<std::string, long> sizesBefore = sizes();
  std::map<std::string, long> cutoffs;
  // Must come before the run, which drops the history lines the cutoff is read from.
  for (const Group& group : kGroups) cutoffs[group.name] = expectedCutoff(group.name, 10);

  ProgramResult result = runExpire(base_, {"10"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");

  std::map<std::string, long> sizesAfter = sizes();
  std::set<std::pair<std::string, long>> remaining;
  long deleted = 0;
  for (const Group& group : kGroups) {
    SCOPED_TRACE(group.name);
    expectConsistent(base_, group.name, group.file);
    GroupSnapshot after = snapshot(base_, group.name, group.file);
    const GroupSnapshot& old = before_[group.name];
    EXPECT_EQ(after.high, old.high);
    // low is one less than the first article kept: a cutoff of 12 gives a low of 11, and articles
    // 12 to high remain.
    EXPECT_EQ(static_cast<long>(after.low), cutoffs[group.name] - 1);
    EXPECT_GT(after.low, old.low) << "every group holds old articles";
    for (long n = static_cast<long>(after.low) + 1; n <= static_cast<long>(after.high); ++n) {
      EXPECT_EQ(after.articles[n], old.articles.at(n)) << n;
      // Collects every surviving copy of all groups, so the history can be checked below for both
      // missing and leftover entries.
      remaining.emplace(group.name, n);
    }
    // Numbers in a group run without gaps, so the rise of low is the count of articles removed.
    long articlesDeleted = static_cast<long>(after.low - old.low);
    deleted += articlesDeleted;
    // The deleted size is the difference in bytes, cut to kilobytes afterwards. Subtracting two
    // already rounded sizes could be one off.
    EXPECT_TRUE(contains(result.out, reportLine(group.name, 10, after.high - after.low,
                                                sizesAfter[group.name], articlesDeleted,
                                                sizesBefore[group.name] - sizesAfter[group.name]) +
                                         "\n"))
        << result.out;
  }
  EXPECT_TRUE(contains(result.out, "NEWSGROUP                            : Days "
                                   "      ARTICLES         DELETED\n"));
  char totals[64];
  // The total counts copies, not articles: one cross-posted to two groups and removed from both
  // adds two.
  std::snprintf(totals, sizeof totals, "%7ld articles deleted\n", deleted);
  EXPECT_TRUE(contains(result.out, totals)) << result.out;
  EXPECT_EQ(historyCopies(base_.historyText()), remaining);
  // The rewritten history has line feeds only.
  EXPECT_FALSE(contains(base_.historyText(), "\r"));
  for (const Group& group : kGroups) {
    for (const char* ext : {".tdx", ".itx", ".tmp"}) {
      EXPECT_FALSE(fileExists(base_.groupFile(group.file, ext))) << group.file << ext;
    }
  }
  EXPECT_FALSE(fileExists(base_.baseDir() + "history.tmp"));
}

TEST_F(FiledBase, DryRunChangesNothingAndLeavesNoTemporaryFiles) {
  std::map<std::string, std::string> files = allFiles();
  ProgramResult result = runExpire(base_, {"-n", "10"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Compares the active file, the history and each group's text and indexes byte for byte.
  EXPECT_EQ(allFiles(), files);
  for (const Group& group : kGroups) {
    for (const char* ext : {".tdx", ".itx", ".tmp"}) {
      EXPECT_FALSE(fileExists(base_.groupFile(group.file, ext))) << group.file << ext;
    }
  }
  EXPECT_FALSE(fileExists(base_.baseDir() + "history.tmp"));
  EXPECT_TRUE(contains(result.out, "articles deleted")) << result.out;
}

TEST_F(FiledBase, DryRunWithThreeLettersVKeepsTheNewIndexes) {
  std::map<std::string, std::string> files = allFiles();
  ProgramResult result = runExpire(base_, {"-n", "-vvv", "10"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(allFiles(), files);
  for (const Group& group : kGroups) {
    // Can still be worked out after the run, since the dry run has left the history as it was.
    long cutoff = expectedCutoff(group.name, 10);
    std::vector<Record> kept = readIndex(base_.groupFile(group.file, ".tdx"));
    // The cutoff itself is kept, hence the added one: with high 20 and cutoff 12, nine records
    // remain.
    EXPECT_EQ(static_cast<long>(kept.size()),
              static_cast<long>(before_[group.name].high) - cutoff + 1);
    EXPECT_TRUE(fileExists(base_.groupFile(group.file, ".itx")));
    EXPECT_FALSE(fileExists(base_.groupFile(group.file, ".tmp")));
  }
  EXPECT_TRUE(fileExists(base_.baseDir() + "history.tmp"));
  // Every history decision is listed.
  EXPECT_TRUE(contains(result.out, "days old\n"));
  EXPECT_TRUE(contains(result.out, "comp.lang.c:first accepted\n"));
  EXPECT_TRUE(contains(result.out, "comp.lang.c:rejected\n"));
  EXPECT_TRUE(contains(result.out, "first   low- high  offset "));
}

TEST_F(FiledBase, ArchiveGetsTheRemovedTextInGroupOrder) {
  std::string expected;
  for (const char* name : {"comp.lang.c", "misc.misc", "rec.humor"}) {
    // name is a plain character pointer, so it is compared through std::string; comparing two
    // pointers would test addresses instead of text.
    std::string file = name == std::string("comp.lang.c") ? "clc"
                       : name == std::string("misc.misc") ? "misc"
                                                          : "humor";
    long cutoff = expectedCutoff(name, 10);
    std::vector<Record> records = readIndex(base_.groupFile(file, ".cdx"));
    // Record 0 belongs to article low + 1, so with low 0 and cutoff 12 this reads record 11. Its
    // offset is where the first kept article starts, and all text before it is what the archive
    // should receive.
    long base = records[cutoff - before_[name].low - 1].offset;
    expected += readFile(base_.groupFile(file)).substr(0, base);
  }
  // The archive name stands before the day count, and the file is looked for under the base's
  // root. The expected text had to be gathered first, because this run removes it from the groups.
  ProgramResult result = runExpire(base_, {"old.txt", "10"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(readFile(base_.root() + "old.txt"), expected);
}

TEST_F(FiledBase, GroupsNotNamedAreReportedButUntouched) {
  std::map<std::string, std::string> files = allFiles();
  // No age is below 0 days, so every article of comp.lang.c is old and only the rule that the
  // newest stays saves one.
  ProgramResult result = runExpire(base_, {"0", "comp.lang.c"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  GroupSnapshot clc = snapshot(base_, "comp.lang.c", "clc");
  EXPECT_EQ(clc.low + 1, clc.high) << "only the newest article stays";
  expectConsistent(base_, "comp.lang.c", "clc");
  for (const char* file : {"misc", "humor"}) {
    for (const char* ext : {"", ".cdx", ".idx"}) {
      EXPECT_EQ(readFile(base_.groupFile(file, ext)), files[std::string(file) + ext]);
    }
  }
  // A group that no argument covers shows -2 in the days column, distinct from the -1 of a group
  // set never to expire.
  EXPECT_TRUE(contains(result.out, "misc.misc                            :   -2 ")) << result.out;
  // Cross-posted articles keep the entries of the other groups.
  std::set<std::pair<std::string, long>> expected;
  // Works from the history saved before the run. From comp.lang.c only the copy with the highest
  // number may remain, while copies in the other groups all stay, even on a line that lost its
  // comp.lang.c entry.
  for (const auto& copy : historyCopies(files["history.snw"])) {
    if (copy.first != "comp.lang.c" || copy.second == static_cast<long>(clc.high)) {
      expected.insert(copy);
    }
  }
  EXPECT_EQ(historyCopies(base_.historyText()), expected);
}

TEST_F(FiledBase, NoExpireGroupKeepsEverything) {
  // The -1 applies to misc.misc alone; the final 1 has no group after it and covers the rest,
  // which the check on comp.lang.c confirms.
  ProgramResult result = runExpire(base_, {"-1", "misc.misc", "1"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  GroupSnapshot misc = snapshot(base_, "misc.misc", "misc");
  EXPECT_EQ(misc.low, before_["misc.misc"].low);
  EXPECT_TRUE(contains(result.out, "misc.misc                            :   -1 ")) << result.out;
  GroupSnapshot clc = snapshot(base_, "comp.lang.c", "clc");
  EXPECT_GT(clc.low, before_["comp.lang.c"].low);
}

TEST_F(FiledBase, SecondRunFindsNothingMoreToRemove) {
  ASSERT_EQ(runExpire(base_, {"10"}).exitCode, 0);
  // Taken after the first run, so the comparison shows only what the second run changed in the
  // active file and the groups' files.
  std::map<std::string, std::string> files = allFiles();
  ProgramResult again = runExpire(base_, {"10"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  files.erase("history.snw");
  std::map<std::string, std::string> now = allFiles();
  now.erase("history.snw");
  EXPECT_EQ(now, files);
}

// A group of three articles dated by hand.
class SmallBase : public ::testing::Test {
 protected:
  // Files one article per age, given in seconds. Without cross-posts or unknown groups each
  // article lands in g.test alone, so ages[i] belongs to article number i + 1.
  void file(const std::vector<long>& ages) {
    ArticleOptions options;
    options.count = static_cast<int>(ages.size());
    options.groups = {"g.test"};
    options.crossPostRate = 0;
    options.unknownGroupRate = 0;
    articles_ = generateArticles(options);
    base_.addBatch("b", makeBatch(articles_));
    ProgramResult filed = runIn(base_, "batch/tavbatch", {});
    ASSERT_EQ(filed.exitCode, 0) << filed.err;
    std::map<std::string, long> age;
    for (std::size_t i = 0; i < ages.size(); ++i) age[articles_[i].messageId] = ages[i];
    dateHistory(base_, [&](const std::string& id) { return age.at(id); });
  }
  std::string path(const std::string& ext) const { return base_.groupFile("g", ext); }
  GroupSnapshot group() const { return snapshot(base_, "g.test", "g"); }

  NewsBase base_{{{"g.test", "g"}}};
  std::vector<GeneratedArticle> articles_;
};

TEST_F(SmallBase, AgeEqualToTheLimitIsOldAndOneDayLessIsNot) {
  // The first age is 10 whole days and so old for a limit of 10; the second is an hour short,
  // counts as 9 and is young. Only article 1 goes, giving a low of 1.
  file({10 * kDay + 60, 10 * kDay - 3600, kDay});
  ProgramResult result = runExpire(base_, {"10"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(group().low, 1u);
  expectConsistent(base_, "g.test", "g");
}

TEST_F(SmallBase, ArticlesMissingFromTheHistoryLeaveOnlyTheNewest) {
  file({kDay, kDay, kDay});
  writeFile(base_.baseDir() + "history.snw", "<other@x> 100 no.such.group 00000001  \r\n");
  ProgramResult result = runExpire(base_, {"10"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // No line names g.test, so the cut falls back to the newest article, number 3, although all
  // three are only a day old.
  EXPECT_EQ(group().low, 2u);
  expectConsistent(base_, "g.test", "g");
  EXPECT_EQ(base_.historyText(), "") << "entries of unknown groups disappear";
}

TEST_F(SmallBase, YoungFirstArticleLeavesTheGroupAsItWas) {
  file({kDay, kDay, kDay});
  std::string cdx = readFile(path(".cdx"));
  ProgramResult result = runExpire(base_, {"-v", "10"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(readFile(path(".cdx")), cdx);
  EXPECT_EQ(group().low, 0u);
  // Nothing is removed, so the row ends after the article count and size. The 3kB rests on the
  // sizes generateArticles produces here; changing the generator or its defaults can change this
  // text.
  EXPECT_TRUE(contains(result.out, "g.test                               :   10     1     1-    3 "
                                   "             3     3kB\n")) << result.out;
}

TEST_F(SmallBase, HistoryLineWithoutIdentifierDoesNotStopThePass) {
  file({20 * kDay, 20 * kDay, kDay});
  // An article filed without a Message-ID sits in the middle of the history.
  std::string history = base_.historyText();
  std::vector<std::string> lines = splitLines(history);
  long now = static_cast<long>(std::time(nullptr));
  // The second line starts with a blank, so its identifier is empty. The real lines after it must
  // still be read.
  std::string text = lines[0] + "\r\n " + std::to_string(now - 30 * kDay) +
                     " no.such 00000007  \r\n" + lines[1] + "\r\n" + lines[2] + "\r\n";
  writeFile(base_.baseDir() + "history.snw", text);
  ProgramResult result = runExpire(base_, {"10"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(group().low, 2u);
  // This is the check that proves the pass went on. A low of 2 would also result if no young line
  // had been found, since the newest article stays anyway, but then the entry for article 3 would
  // be missing.
  EXPECT_EQ(historyCopies(base_.historyText()),
            (std::set<std::pair<std::string, long>>{{"g.test", 3}}));
}

TEST_F(SmallBase, LongHistoryWordIsCutNotOverflowed) {
  file({20 * kDay, kDay, kDay});
  std::string history = base_.historyText();
  // The overlong line is dated 5 seconds after the epoch, so it is old and disappears. The two
  // lines expected at the end are those of articles 2 and 3, which shows that reading picked up
  // again at the right place.
  writeFile(base_.baseDir() + "history.snw",
            "<" + std::string(100000, 'x') + "> 5 g.test 00000001  \r\n" + history);
  ProgramResult result = runExpire(base_, {"10"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(group().low, 1u);
  std::vector<std::string> lines = splitLines(base_.historyText());
  ASSERT_EQ(lines.size(), 2u);
}

TEST_F(SmallBase, HistoryNumbersAreWrittenInOneForm) {
  // Numbers already in the written form are copied as they stand; any
  // other form is written anew.
  file({20 * kDay, kDay, kDay});
  const std::vector<std::string> lines = splitLines(base_.historyText());
  ASSERT_EQ(lines.size(), 3u);
  const std::string young = std::to_string(std::time(nullptr) - kDay);
  // The written form is a number padded with zeros to eight digits and followed by two blanks. So
  // 2, +2 and the nine-digit 000000002 all become 00000002, while 123456789 needs all nine digits
  // and stays. The date loses its leading zero. The line of article 1 is old and is dropped.
  writeFile(base_.baseDir() + "history.snw",
            lines[0] + "\r\n<b@x> 0" + young + " g.test 2  g.test +2  g.test 000000002\r\n" +
                "<c@x> " + young + " g.test 3  g.test 123456789  g.test 00000003  \r\n");
  ProgramResult result = runExpire(base_, {"10"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(base_.historyText(),
            "<b@x> " + young + " g.test 00000002  g.test 00000002  g.test 00000002  \n" +
                "<c@x> " + young + " g.test 00000003  g.test 123456789  g.test 00000003  \n");
}

TEST_F(SmallBase, SnewsLinesOfAnyLengthKeepAllButTheirOffset) {
  // Kept lines longer than a read piece, with their line end just at its
  // limit, and lines across the read buffer's end keep everything after
  // their offset.
  file({20 * kDay, kDay, kDay});
  std::vector<std::string> lines = splitLines(readFile(path(".idx")));
  ASSERT_EQ(lines.size(), 3u);
  lines[1] += std::string(3000, 'a');
  // Together with the carriage return and line feed this makes exactly 1024 bytes. The line must
  // not already be longer than 1022, as the unsigned subtraction would wrap.
  lines[2] += std::string(1022 - lines[2].size(), 'b');
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  // Enough removed lines first that the kept ones cross a buffer's end.
  std::string removed;
  while (removed.size() < 70000) removed += "00000000 00000000 00000001  Subject: gone\r\n";
  // The filler lines are 43 bytes each, so 1628 of them (70004 bytes) come first. The index then
  // has far more lines than the group has articles, and the kept articles must be matched to its
  // last lines.
  writeFile(path(".idx"), removed + text);
  // Offset of the first kept article, which becomes the start of the shortened text. If the kept
  // offsets were 900 and 2100, they would become 00000000 and 00001200.
  const long base = std::stol(lines[1].substr(0, 8));
  ProgramResult result = runExpire(base_, {"10"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  char head[16];
  std::string expected;
  for (std::size_t i = 1; i < 3; ++i) {
    std::snprintf(head, sizeof head, "%08ld", std::stol(lines[i].substr(0, 8)) - base);
    // Only the first eight characters differ; the rest of the line, padding included, is expected
    // unchanged.
    expected += head + lines[i].substr(8) + "\r\n";
  }
  EXPECT_EQ(readFile(path(".idx")), expected);
}

TEST(TavexpirNative, ExpiresGroupsWithoutSnewsIndexes) {
  NewsBase base({{"g.test", "g"}}, false);
  ArticleOptions options;
  options.count = 8;
  options.groups = {"g.test"};
  std::vector<GeneratedArticle> articles = generateArticles(options);
  base.addBatch("b", makeBatch(articles, true));
  ASSERT_EQ(runIn(base, "batch/tavbatch", {}).exitCode, 0);
  std::map<std::string, long> ages;
  // Ages fall from 8 days to 1. With a limit of 5 the articles aged 8, 7, 6 and 5 days are old, so
  // numbers 1 to 4 go and low becomes 4.
  for (std::size_t i = 0; i < articles.size(); ++i) ages[articles[i].messageId] = (8 - i) * kDay;
  dateHistory(base, [&](const std::string& id) { return ages.at(id); });
  GroupSnapshot before = snapshot(base, "g.test", "g");
  ProgramResult result = runExpire(base, {"5"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  GroupSnapshot after = snapshot(base, "g.test", "g");
  EXPECT_EQ(after.low, 4u);
  for (long n = 5; n <= 8; ++n) EXPECT_EQ(after.articles[n], before.articles[n]);
  expectConsistent(base, "g.test", "g", false);
  EXPECT_FALSE(fileExists(base.groupFile("g", ".idx")));
}

// The transport's history: ids oldest first, cut at the first young one.
class TransportHistory : public SmallBase {
 protected:
  void SetUp() override {
    // With a limit of 30 days only the first message is too old, and the second is where the cut
    // should fall.
    file({40 * kDay, 20 * kDay, 2 * kDay});
    ka9q_ = base_.baseDir() + "history";  // HistDir defaults to the news base
  }
  std::string ka9q_;
};

TEST_F(TransportHistory, CutsAtTheFirstMessageYoungEnough) {
  // The first and last identifiers are absent from the dated history, so they have no age of their
  // own. Their position decides: the one before the cut goes, the one after it stays.
  writeFile(ka9q_, "<older@x>\r\n" + articles_[0].messageId + "\r\n" + articles_[1].messageId +
                       "\r\n" + articles_[2].messageId + "\r\n<newer@x>\r\n");
  std::string active = base_.activeText();
  // The word history in place of a group name selects the transport's file, and the groups are
  // then neither expired nor reported.
  ProgramResult result = runExpire(base_, {"-v", "30", "history"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(readFile(ka9q_),
            articles_[1].messageId + "\r\n" + articles_[2].messageId + "\r\n<newer@x>\r\n");
  EXPECT_TRUE(contains(result.out, "Expiring KA9Q history file to 30 days, message " +
                                       articles_[1].messageId + "\n"));
  EXPECT_EQ(group().low, 0u) << "no group is expired";
  EXPECT_FALSE(contains(result.out, "NEWSGROUP"));
  EXPECT_EQ(historyCopies(base_.historyText()).size(), 3u);
  EXPECT_FALSE(fileExists(ka9q_ + ".tmp"));
}

TEST_F(TransportHistory, LimitEqualToTheAgeKeepsTheMessage) {
  writeFile(ka9q_, articles_[0].messageId + "\n" + articles_[1].messageId + "\n");
  // The message is 20 days old and stays, whereas a group article whose age equals the limit is
  // removed.
  ASSERT_EQ(runExpire(base_, {"20", "history"}).exitCode, 0);
  EXPECT_EQ(readFile(ka9q_), articles_[1].messageId + "\n");
}

TEST_F(TransportHistory, FileStartingAtTheCutIsLeftAlone) {
  std::string text = articles_[1].messageId + "\n" + articles_[2].messageId + "\n";
  writeFile(ka9q_, text);
  // The cut falls on the first line, so there is nothing before it to remove.
  ASSERT_EQ(runExpire(base_, {"30", "history"}).exitCode, 0);
  EXPECT_EQ(readFile(ka9q_), text);
}

TEST_F(TransportHistory, DryRunLeavesIt) {
  std::string text = "<a@x>\n" + articles_[1].messageId + "\n";
  writeFile(ka9q_, text);
  // Without -n the first identifier would be dropped, as the cut falls on the second line.
  ASSERT_EQ(runExpire(base_, {"-n", "30", "history"}).exitCode, 0);
  EXPECT_EQ(readFile(ka9q_), text);
}

}  // namespace
}  // namespace tavik::testing
