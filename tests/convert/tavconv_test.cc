// End-to-end runs of tavconv on news bases in the SNEWS layout.

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/convert/snews_base.h"
#include "tests/support/news_base_snapshot.h"
#include "tests/support/power_loss.h"
#include "tests/support/run_program.h"

namespace tavik::testing {
namespace {

// Pairs of group name and file name. No entry stands for junk: writeSnewsLayout adds that group
// itself, as the first line of the active file.
const std::vector<Group> kGroups = {
    {"comp.lang.c", "clc"}, {"misc.misc", "misc"}, {"rec.humor", "humor"}};

ProgramResult runIn(const NewsBase& base, const std::string& program,
                    const std::vector<std::string>& args = {}) {
  ProgramOptions options;
  options.environment.emplace_back("TAVIK", base.root());
  // A SNEWS variable set in the caller's environment must not reach the program, or the run would
  // depend on the machine it is started on.
  options.unsetEnvironment.push_back("SNEWS");
  options.workingDirectory = base.root();
  return runProgram(std::string(TAVIK_BINARY_DIR) + "/" + program, args, options);
}

// The rates give articles that land in several group files and articles that name an unknown
// group, which filedGroups sends to junk when no carried group is left.
std::vector<GeneratedArticle> someArticles(int count) {
  ArticleOptions options;
  options.count = count;
  options.groups = {"comp.lang.c", "misc.misc", "rec.humor"};
  options.crossPostRate = 0.3;
  options.unknownGroupRate = 0.1;
  options.longReferences = 600;
  return generateArticles(options);
}

TEST(Tavconv, BuildsTheIndexesTheUnbatcherWrites) {
  std::vector<GeneratedArticle> articles = someArticles(40);
  NewsBase filed(kGroups);
  filed.addBatch("b", makeBatch(articles));
  ASSERT_EQ(runIn(filed, "batch/tavbatch").exitCode, 0);

  // The same articles are laid out a second time without native indexes. The group files have to
  // match first, since an index describes positions in them; then each converted .cdx must equal
  // the unbatcher's byte for byte.
  NewsBase snews(kGroups);
  writeSnewsLayout(snews, kGroups, articles);
  ProgramResult result = runIn(snews, "convert/tavconv");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  for (const Group& group : kGroups) {
    SCOPED_TRACE(group.name);
    EXPECT_EQ(readFile(snews.groupFile(group.file)), readFile(filed.groupFile(group.file)));
    std::string index = readFile(snews.groupFile(group.file, ".cdx"));
    // Two empty indexes would also compare equal, so emptiness is ruled out before the comparison.
    EXPECT_FALSE(index.empty());
    EXPECT_EQ(index, readFile(filed.groupFile(group.file, ".cdx")));
    EXPECT_NE(result.out.find("Processing newsgroup " + group.name + ", file " + group.file + "\n"),
              std::string::npos);
  }
}

TEST(Tavconv, RebuildsTheIndexesOfAFiledNewsBase) {
  NewsBase base(kGroups);
  base.addBatch("b", makeBatch(someArticles(25)));
  ASSERT_EQ(runIn(base, "batch/tavbatch").exitCode, 0);
  std::vector<std::string> indexes;
  for (const Group& group : kGroups) {
    indexes.push_back(readFile(base.groupFile(group.file, ".cdx")));
    // Overwriting the index after saving it makes sure that a conversion which leaves the file
    // alone cannot pass.
    writeFile(base.groupFile(group.file, ".cdx"), "stale");
  }
  std::string active = base.activeText();
  ASSERT_EQ(runIn(base, "convert/tavconv").exitCode, 0);
  for (std::size_t i = 0; i < kGroups.size(); ++i) {
    EXPECT_EQ(readFile(base.groupFile(kGroups[i].file, ".cdx")), indexes[i]) << kGroups[i].name;
  }
  EXPECT_EQ(base.activeText(), active);
}

TEST(Tavconv, EmptyGroupGetsAnEmptyIndexWithoutReadingItsSnewsIndex) {
  NewsBase base(kGroups);
  writeSnewsLayout(base, kGroups, {});
  // Other tests here show that a bad .idx stops the run with exit code 1, so success with this
  // content means the file was not parsed for a group without articles.
  writeFile(base.groupFile("misc", ".idx"), "garbage\r\n");
  ProgramResult result = runIn(base, "convert/tavconv");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(fileExists(base.groupFile("misc", ".cdx")));
  EXPECT_EQ(readFile(base.groupFile("misc", ".cdx")), "");
}

TEST(Tavconv, ClosingMessageNamesTwoOrThreeDirectories) {
  {
    NewsBase base(kGroups);
    ProgramResult result = runIn(base, "convert/tavconv");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("Conversion complete. You may now delete all '.ndx' files in "
                              "directories\n" +
                              base.baseDir() + "newsbase and " + base.root() + "spool/mail/\n"),
              std::string::npos)
        << result.out;
  }
  {
    TempDir folders;
    // The Folders setting adds a third directory, which changes the wording too: two names are
    // joined by "and", three are written as "a, b and c".
    NewsBase base(kGroups, true, "Folders = " + folders.path() + "\r\n");
    ProgramResult result = runIn(base, "convert/tavconv");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find(base.baseDir() + "newsbase, " + base.root() + "spool/mail/ and " +
                              folders.path() + "\n"),
              std::string::npos)
        << result.out;
  }
}

TEST(Tavconv, AnyArgumentListsEveryRecord) {
  NewsBase base(kGroups);
  std::vector<GeneratedArticle> articles = someArticles(5);
  writeSnewsLayout(base, kGroups, articles);
  ProgramResult result = runIn(base, "convert/tavconv", {"-v"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("    Offset     Length  Subj    Id  From  Refs Hash\n"),
            std::string::npos);
  // The first record of a group starts at offset 0 and runs to its separator.
  std::string text = readFile(base.groupFile("clc"));
  char line[64];
  // The length leaves out the separator: if the first "@@@@END" is at byte 512, the line starts
  // with 0 and 512, each right-aligned in ten columns. This needs an article in clc, as without
  // one find gives npos and no length.
  std::snprintf(line, sizeof line, "\n%10ld %10ld ", 0L,
                static_cast<long>(text.find("@@@@END\r\n")));
  EXPECT_NE(result.out.find(line), std::string::npos) << result.out;
}

// One way to stop the conversion: damage is applied to a valid SNEWS layout, and message must be
// the beginning of stderr, so more text may follow it. The name becomes part of the test's name
// and so may hold only letters, digits and underscores, and must be unique.
struct ConvFatal {
  const char* name;
  std::function<void(const NewsBase&)> damage;
  std::string message;
};

class TavconvFatal : public ::testing::TestWithParam<ConvFatal> {};

TEST_P(TavconvFatal, StopsWithItsMessage) {
  NewsBase base(kGroups);
  writeSnewsLayout(base, kGroups, someArticles(12));
  GetParam().damage(base);
  ProgramResult result = runIn(base, "convert/tavconv");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err.substr(0, GetParam().message.size()), GetParam().message) << result.err;
}

// Text without the searched part comes back unchanged. A case below whose pattern misses would
// therefore run on an undamaged base and fail at the exit code check.
std::string replaceFirst(std::string text, const std::string& from, const std::string& to) {
  std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Messages, TavconvFatal,
    ::testing::Values(
        ConvFatal{"FirstOffsetNotZero",
                  [](const NewsBase& b) {
                    std::string idx = readFile(b.groupFile("clc", ".idx"));
                    // The offset is the first eight characters of an index line, so substr(8)
                    // keeps the rest of the line and only the starting offset changes from 0 to 1.
                    writeFile(b.groupFile("clc", ".idx"), "00000001" + idx.substr(8));
                  },
                  "Index corrupt\n"},
        ConvFatal{"OffsetsGoBack",
                  [](const NewsBase& b) {
                    std::string idx = readFile(b.groupFile("misc", ".idx"));
                    // The second record is made to start at byte 3, although the nine-byte
                    // separator after the first article already puts its true start further on.
                    // The misc group must hold at least two articles: with one index line, second
                    // equals the size and substr(second + 8) throws.
                    std::size_t second = idx.find('\n') + 1;
                    writeFile(b.groupFile("misc", ".idx"),
                              idx.substr(0, second) + "00000003" + idx.substr(second + 8));
                  },
                  "Index corrupt\n"},
        ConvFatal{"IndexTooShort",
                  [](const NewsBase& b) {
                    std::string idx = readFile(b.groupFile("humor", ".idx"));
                    writeFile(b.groupFile("humor", ".idx"), idx.substr(0, idx.find('\n') + 1));
                  },
                  "Index corrupt\n"},
        ConvFatal{"FileNameOfNineCharacters",
                  [](const NewsBase& b) {
                    // The spaces around misc make the match hit the file field and not the group
                    // name misc.misc. No file with the new name exists, so the expected message
                    // also shows that the name is checked before the group file is opened.
                    writeFile(b.baseDir() + "active",
                              replaceFirst(b.activeText(), " misc ", " miscmisc1 "));
                  },
                  "Active file corrupt\n"},
        ConvFatal{"FileNameLeavingTheNewsBase",
                  [](const NewsBase& b) {
                    // This name has eight characters, one fewer than in the case above, so it
                    // tests the path parts and not the length.
                    writeFile(b.baseDir() + "active",
                              replaceFirst(b.activeText(), " misc ", " ../../ab "));
                  },
                  "Active file corrupt\n"},
        ConvFatal{"FileNameSharedByTwoGroups",
                  [](const NewsBase& b) {
                    writeFile(b.baseDir() + "active",
                              replaceFirst(b.activeText(), " misc ", " clc "));
                  },
                  "Active file corrupt\n"},
        ConvFatal{"LowAboveHigh",
                  [](const NewsBase& b) {
                    // At most twelve articles are filed, so junk's high number cannot reach the
                    // low number of 99 set here.
                    writeFile(b.baseDir() + "active",
                              replaceFirst(b.activeText(), "junk junk 00000000", "junk junk 00000099"));
                  },
                  "Active file corrupt\n"},
        ConvFatal{"GroupFileCutShort",
                  [](const NewsBase& b) {
                    std::string text = readFile(b.groupFile("clc"));
                    // The 9 is the length of the separator with its CR LF, so exactly one whole
                    // article stays while the .idx still lists the others.
                    writeFile(b.groupFile("clc"), text.substr(0, text.find("@@@@END\r\n") + 9));
                  },
                  "Unexpected file error reading group file\n"},
        ConvFatal{"NewIndexOnAFullDisk",
                  [](const NewsBase& b) {
                    // The new index is first written to a .cnv file. Linking that name to
                    // /dev/full makes it open normally and then fail with "no space left" when
                    // data is written out.
                    ASSERT_EQ(::symlink("/dev/full", b.groupFile("clc", ".cnv").c_str()), 0);
                  },
                  "Disk error reindexing group\n"},
        ConvFatal{"SnewsIndexMissing",
                  [](const NewsBase& b) { ::unlink(b.groupFile("humor", ".idx").c_str()); },
                  "Error opening old index file\n"},
        ConvFatal{"GroupFileMissing",
                  [](const NewsBase& b) { ::unlink(b.groupFile("humor").c_str()); },
                  "Error opening group file\n"},
        ConvFatal{"ActiveMissing",
                  [](const NewsBase& b) { ::unlink((b.baseDir() + "active").c_str()); },
                  "Error opening newsgroups index\n"}),
    [](const ::testing::TestParamInfo<ConvFatal>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavik::testing

namespace tavik::testing {
namespace {

// Stopped by a failing call or a corrupt SNEWS index, tavconv leaves every
// index either as it was or complete: it never empties one it has not
// replaced, and a second run gives what one clean run gives.
TEST(Tavconv, StoppedAnywhereEveryIndexIsOldOrCompleteAndARerunFinishes) {
  std::vector<GeneratedArticle> articles = someArticles(20);
  NewsBase clean(kGroups);
  writeSnewsLayout(clean, kGroups, articles);
  ASSERT_EQ(runIn(clean, "convert/tavconv").exitCode, 0);
  int injected = 0;
  for (const char* kind : {"open", "write", "sync", "rename", "dirsync"}) {
    // Each round fails the n-th call of one kind on a fresh base, so earlier rounds leave nothing
    // behind. The "old" indexes let the checks tell an untouched file from an emptied or
    // half-written one.
    for (int n = 1; n < 40; ++n) {
      SCOPED_TRACE(std::string(kind) + " call " + std::to_string(n));
      NewsBase base(kGroups);
      writeSnewsLayout(base, kGroups, articles);
      for (const Group& group : kGroups) writeFile(base.groupFile(group.file, ".cdx"), "old");
      ProgramOptions faulty;
      const std::string marker = base.root() + "fault-fired";
      faulty.environment = {{"TAVIK", base.root()},
                            {"TAVIK_FAULTS", std::string(kind) + ":" + std::to_string(n) +
                                                 ":EIO:" + marker}};
      faulty.unsetEnvironment.push_back("SNEWS");
      faulty.workingDirectory = base.root();
      runProgram(std::string(TAVIK_BINARY_DIR) + "/convert/tavconv", {}, faulty);
      // The marker appears only when the fault fired. Without it the run made fewer than n calls
      // of this kind, so higher numbers are pointless and the next kind begins.
      if (!fileExists(marker)) break;
      ++injected;
      for (const Group& group : kGroups) {
        std::string index = readFile(base.groupFile(group.file, ".cdx"));
        EXPECT_TRUE(index == "old" || index == readFile(clean.groupFile(group.file, ".cdx")))
            << group.name;
      }
      ASSERT_EQ(runIn(base, "convert/tavconv").exitCode, 0);
      for (const Group& group : kGroups) {
        EXPECT_EQ(readFile(base.groupFile(group.file, ".cdx")),
                  readFile(clean.groupFile(group.file, ".cdx")));
      }
      if (::testing::Test::HasFailure()) return;
    }
  }
  // If the faults never took effect, each kind would break off at its first round and the test
  // would pass without having tested anything.
  EXPECT_GT(injected, 0);
}

// The power lost at every call and right after the end, with every kind of
// loss (tests/support/power_loss.h): every index is old or complete, and
// the next run completes them all.
TEST(Tavconv, PowerLostAnywhereEveryIndexIsOldOrCompleteAndARerunFinishes) {
  std::vector<GeneratedArticle> articles = someArticles(20);
  NewsBase clean(kGroups);
  writeSnewsLayout(clean, kGroups, articles);
  ASSERT_EQ(runIn(clean, "convert/tavconv").exitCode, 0);
  const long shift = environmentNumber("TAVIK_POWER_LOSS_SHIFT", 0);
  bool ended = false;
  for (long n = 1; n < 500 && !ended; ++n) {
    // The shift changes which kind of loss meets which call, while the call itself stays n: with
    // shift 2, round 5 takes the loss of number 7 but strikes at call 5.
    PowerLoss loss = powerLossAt(n + shift);
    loss.call = n;
    SCOPED_TRACE(describe(loss));
    NewsBase base(kGroups);
    writeSnewsLayout(base, kGroups, articles);
    for (const Group& group : kGroups) writeFile(base.groupFile(group.file, ".cdx"), "old");
    ProgramOptions options;
    options.environment = {{"TAVIK", base.root()}, powerLossEnvironment(base.root(), loss)};
    options.unsetEnvironment.push_back("SNEWS");
    options.workingDirectory = base.root();
    ProgramResult first = runProgram(std::string(TAVIK_BINARY_DIR) + "/convert/tavconv", {}, options);
    const std::string outcome = powerLossOutcome(base.root());
    ASSERT_NE(outcome, "") << first.err;
    // "exit" means the program reached its end, so it must return 0. That last round still goes
    // through the checks below, because ended is read only in the loop condition.
    ended = outcome == "exit";
    EXPECT_EQ(first.exitCode, ended ? 0 : kPowerLost) << first.err;
    for (const Group& group : kGroups) {
      const std::string index = readFile(base.groupFile(group.file, ".cdx"));
      EXPECT_TRUE(index == "old" || index == readFile(clean.groupFile(group.file, ".cdx")))
          << group.name;
    }
    ASSERT_EQ(runIn(base, "convert/tavconv").exitCode, 0);
    for (const Group& group : kGroups) {
      EXPECT_EQ(readFile(base.groupFile(group.file, ".cdx")),
                readFile(clean.groupFile(group.file, ".cdx")))
          << group.name;
      EXPECT_EQ(readFile(base.groupFile(group.file)), readFile(clean.groupFile(group.file)));
    }
    if (::testing::Test::HasFailure()) return;
  }
  // Without this, a program with too many calls for the loop's limit would pass although its later
  // calls were never tried.
  EXPECT_TRUE(ended);
}

TEST(Tavconv, CorruptSnewsIndexLeavesTheOldIndexInPlace) {
  NewsBase base(kGroups);
  writeSnewsLayout(base, kGroups, someArticles(12));
  std::string idx = readFile(base.groupFile("misc", ".idx"));
  // Only the first index line is kept, so the run must fail on misc after its group file holds
  // more articles than the index lists.
  writeFile(base.groupFile("misc", ".idx"), idx.substr(0, idx.find('\n') + 1));
  writeFile(base.groupFile("misc", ".cdx"), "old index");
  ProgramResult result = runIn(base, "convert/tavconv");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(readFile(base.groupFile("misc", ".cdx")), "old index");
}

}  // namespace
}  // namespace tavik::testing
