// The expirer's pieces in-process: group patterns, history reading, the
// history decisions and the replacement of files.

#include <gtest/gtest.h>

#include <string>

#include "common/ini_item.h"
#include "common/settings.h"
#include "expire/egroup.h"
#include "expire/expire_run.h"
#include "expire/history_pass.h"
#include "expire/history_reader.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "tests/support/temp_dir.h"

namespace tavik {
namespace {

using testing::TempDir;
using testing::writeFile;

struct PatternCase {
  const char* name;
  const char* pattern;
  bool matches;
};

// Case is ignored, and without a '*' the whole name must match. Only a '*' at the end is a
// wildcard, so "misc.*isc" does not match misc.misc. A lone "*" leaves an empty prefix that fits
// every name, while the empty pattern fits none of the names here.
TEST(GroupPattern, MatchesAsTheCommandLineSays) {
  const PatternCase cases[] = {
      {"comp.lang.c", "comp.lang.c", true},   {"comp.lang.c", "COMP.Lang.C", true},
      {"comp.lang.c++", "comp.lang.c", false}, {"comp.lang.c++", "comp.lang.c*", true},
      {"comp.lang.clu", "comp.lang.c*", true}, {"comp.lang", "comp.lang.c*", false},
      {"misc.misc", "*", true},                {"misc.misc", "", false},
      {"misc.misc", "misc.*isc", false},       {"comp.lang.c", "comp.lang.c*", true},
  };
  for (const PatternCase& c : cases) {
    EXPECT_EQ(matchesGroupPattern(c.name, c.pattern), c.matches) << c.name << " / " << c.pattern;
  }
}

TEST(GroupPattern, FindGroupWalksTheListAfterTheGivenGroup) {
  TempDir dir;
  writeFile(dir.file("active"),
            "comp.lang.c clc 0 0 y\r\ncomp.lang.c++ cpp 0 0 y\r\nmisc.misc misc 0 0 y\r\n");
  IniItemList items;
  DirIniItem baseDir("BaseDir", "", &items);
  // The directory must be set before the list is made from it, since that is where "active" lies.
  ASSERT_TRUE(baseDir.set(dir.path()));
  EGroupList list(baseDir);
  EGroup* first = findGroup(list, "comp.*");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->name(), "comp.lang.c");
  // Passing the last match continues the search behind it, which is how a caller visits all groups
  // of a pattern. Passing first again would give the same answer forever.
  EGroup* second = findGroup(list, "comp.*", first);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->name(), "comp.lang.c++");
  // misc.misc is still to come in the list but does not fit, so the search ends with null.
  EXPECT_EQ(findGroup(list, "comp.*", second), nullptr);
  // A group starts out unnamed and without a cutoff, until arguments and history give it both.
  EXPECT_EQ(first->days, EGroup::kNotNamed);
  EXPECT_EQ(first->cutoff, 0u);
}

// The mode chooses the reader's way through the file: "rb" splits lines in its buffer, "r" reads
// them in pieces. One article object serves all calls, so next() must leave nothing of the line
// before in it, or copies would pile up.
std::vector<HistoryArticle> readAll(const std::string& text, const char* mode = "rb") {
  TempDir dir;
  writeFile(dir.file("h"), text);
  std::unique_ptr<File> file = File::open(dir.file("h"), mode);
  HistoryReader reader(*file);
  std::vector<HistoryArticle> articles;
  HistoryArticle article;
  while (reader.next(&article)) articles.push_back(article);
  return articles;
}

// The same through nextLine, its views copied out.
std::vector<HistoryArticle> readAllLines(const std::string& text, const char* mode = "rb") {
  TempDir dir;
  writeFile(dir.file("h"), text);
  std::unique_ptr<File> file = File::open(dir.file("h"), mode);
  HistoryReader reader(*file);
  std::vector<HistoryArticle> articles;
  HistoryLine line;
  while (reader.nextLine(&line)) {
    // Copied before the next call, because the line holds views into the reader's memory and not
    // strings of its own.
    HistoryArticle article;
    article.id = std::string(line.id);
    article.time = line.time;
    for (const HistoryLine::Copy& copy : line.copies) {
      article.copies.push_back({std::string(copy.group), copy.number});
    }
    articles.push_back(article);
  }
  return articles;
}

TEST(HistoryReader, ReadsCrLfAndLfLinesAlike) {
  std::vector<HistoryArticle> crlf = readAll("<a@x> 100 g.a 00000001  g.b 00000007  \r\n<b@x> 200 g.a 00000002  \r\n");
  std::vector<HistoryArticle> lf = readAll("<a@x> 100 g.a 00000001  g.b 00000007  \n<b@x> 200 g.a 00000002  \n");
  ASSERT_EQ(crlf.size(), 2u);
  ASSERT_EQ(lf.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(crlf[i].id, lf[i].id);
    EXPECT_EQ(crlf[i].time, lf[i].time);
    // An ASSERT, since copies[1] is read below and must exist.
    ASSERT_EQ(crlf[i].copies.size(), lf[i].copies.size());
  }
  EXPECT_EQ(crlf[0].copies[1].group, "g.b");
  EXPECT_EQ(crlf[0].copies[1].number, 7);
}

// Six lines give four articles: the blank line and the one with the time "soon" vanish. A bad part
// costs as little as possible, so a bad number loses its pair and not the line.
TEST(HistoryReader, DamagedLinesAreSkippedNotMisread) {
  std::vector<HistoryArticle> articles = readAll(
      " 300 g.a 00000003  \n"         // no Message-ID: empty identifier
      "<t@x> soon g.a 00000004  \n"   // unreadable time: line dropped
      "<u@x> 400 g.a x g.b 00000005\n"  // unreadable number: pair dropped
      "\n"
      "<v@x> 500 g.a\n"                // group without number
      "<" + std::string(5000, 'w') + "> 600 g.a 00000006\n");
  ASSERT_EQ(articles.size(), 4u);
  EXPECT_EQ(articles[0].id, "");
  EXPECT_EQ(articles[0].time, 300);
  ASSERT_EQ(articles[0].copies.size(), 1u);
  EXPECT_EQ(articles[1].id, "<u@x>");
  // "g.a x" is dropped as a pair, and reading goes on with g.b in step. Dropping only the "x"
  // would have paired the names and numbers wrongly.
  ASSERT_EQ(articles[1].copies.size(), 1u);
  EXPECT_EQ(articles[1].copies[0].group, "g.b");
  // An article without any readable copy is still reported, with its identifier and time.
  EXPECT_TRUE(articles[2].copies.empty());
  // The word has 5002 characters and is cut to kMaxWord. Its remainder must be skipped, not read
  // as the next word, or 600 would not be found as the time.
  EXPECT_EQ(articles[3].id.size(), HistoryReader::kMaxWord);
  EXPECT_EQ(articles[3].time, 600);
}

TEST(HistoryReader, LinesSplitInTheBufferReadAsLinesReadInPieces) {
  // "rb" splits most lines where they lie in the read buffer; text mode
  // reads every line in pieces; nextLine gives views of either. All must
  // see the same articles, also for lines longer than a piece, lines
  // across the buffer's end and a last line without a line end.
  std::string text;
  for (int i = 0; i < 3000; ++i) {
    text += "<" + std::to_string(i) + "@x> " + std::to_string(1000 + i) + " g.a " +
            std::to_string(i) + "  g.b 7  \r\n";
  }
  // A number of 20000 digits does not fit and loses its pair g.c; g.d and g.e follow behind it and
  // behind 17000 blanks, and must still be found.
  text += "<long@x> 5 g.c " + std::string(20000, '1') + " g.d 9  " + std::string(17000, ' ') +
          "g.e 3\n";
  text += "<w@x> 6 " + std::string(3000, 'g') + " 4\n";
  // Blanks of every kind, and control bytes and a NUL that belong to their
  // words, on both sides of every sixteen-byte boundary.
  for (int shift = 0; shift < 20; ++shift) {
    // Each round moves the rest of the line by one byte, and 20 rounds cover all 16 positions. The
    // explicit length keeps the NUL in the string. The literal is split before the 3 because
    // "\x7f3" would be read as a single escape.
    text += "<c" + std::string(static_cast<std::size_t>(shift), 'p') + "\x01@x>\t9\f\vg.\x1f" +
            std::string("h\0i", 3) + " 5\r\r g.b\x80 \x7f" "3  \r\n";
  }
  text += "<last@x> 8 g.f 2";
  std::vector<HistoryArticle> inPlace = readAll(text, "rb");
  std::vector<HistoryArticle> inPieces = readAll(text, "r");
  // 3000 plain lines, the long one, the one with the long group name, 20 shifted ones and the
  // last. Hence the indexes below: 3000, 3001, 3002 to 3021, and 3022.
  ASSERT_EQ(inPlace.size(), 3023u);
  for (const auto& [name, other] :
       {std::pair{"in pieces", inPieces}, std::pair{"lines", readAllLines(text, "rb")},
        std::pair{"lines in pieces", readAllLines(text, "r")}}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(other.size(), inPlace.size());
    for (std::size_t i = 0; i < inPlace.size(); ++i) {
      EXPECT_EQ(inPlace[i].id, other[i].id) << i;
      EXPECT_EQ(inPlace[i].time, other[i].time) << i;
      ASSERT_EQ(inPlace[i].copies.size(), other[i].copies.size()) << i;
      for (std::size_t c = 0; c < inPlace[i].copies.size(); ++c) {
        EXPECT_EQ(inPlace[i].copies[c].group, other[i].copies[c].group) << i;
        EXPECT_EQ(inPlace[i].copies[c].number, other[i].copies[c].number) << i;
      }
    }
  }
  // Agreement alone would not show that all ways are right, so the shifted lines are also checked
  // against fixed values. Index 3002 has no 'p', index 3021 has 19.
  for (std::size_t i = 3002; i < 3022; ++i) {
    EXPECT_EQ(inPlace[i].id, "<c" + std::string(i - 3002, 'p') + "\x01@x>");
    EXPECT_EQ(inPlace[i].time, 9);
    ASSERT_EQ(inPlace[i].copies.size(), 1u) << "\"\\x7f3\" is no number";
    EXPECT_EQ(inPlace[i].copies[0].group, std::string("g.\x1fh\0i", 6));
    EXPECT_EQ(inPlace[i].copies[0].number, 5);
  }
  EXPECT_EQ(inPlace[1234].copies[0].number, 1234);
  EXPECT_EQ(inPlace[3000].copies.size(), 2u);  // the long number is dropped, g.d and g.e stay
  EXPECT_EQ(inPlace[3001].copies[0].group.size(), HistoryReader::kMaxWord);
  EXPECT_EQ(inPlace[3022].id, "<last@x>");
}

// The whole word must be a number, sign allowed. One past the largest value is refused, where
// strtol would return the largest and set errno. The table needs a 64-bit long.
TEST(HistoryReader, NumbersReadAsStrtolReadsThem) {
  struct Case {
    const char* word;
    bool read;
    long value;
  } cases[] = {
      {"00000007", true, 7},
      {"1766476800", true, 1766476800},
      {"999999999999999999", true, 999999999999999999},    // 18 digits
      {"9223372036854775807", true, 9223372036854775807},  // the largest
      {"9223372036854775808", false, 0},                   // one too many
      {"-5", true, -5},
      {"+5", true, 5},
      {"5x", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    long value = 0;
    EXPECT_EQ(parseHistoryNumber(c.word, &value), c.read) << c.word;
    // After a refusal nothing is expected of the value, so callers must look at the result first.
    if (c.read) {
      EXPECT_EQ(value, c.value) << c.word;
    }
  }
}

// The group's newest article is number 10. An age equal to the days is already too old: 10 goes, 9
// stays. Days of 0 remove even an article of age 0, and -1 and -2 remove nothing.
TEST(HistoryDecision, FollowsDaysAgeAndCutoff) {
  ActiveLine line{"g", "g", 0, 10};
  struct Case {
    int16_t days;
    // The number of the first article kept for its age, or 0 while there is none. Once it is 4,
    // number 6 stays although it is 20 days old.
    uint32_t cutoff;
    long age;
    uint32_t number;
    HistoryDecision decision;
    uint32_t cutoffAfter;
  };
  const Case cases[] = {
      {-2, 0, 99, 1, kAccepted, 0},      {-1, 0, 99, 1, kAccepted, 0},
      {10, 0, 10, 1, kRejected, 0},      {10, 0, 9, 4, kFirstAccepted, 4},
      {10, 4, 3, 5, kAccepted, 4},       {0, 0, 0, 3, kRejected, 0},
      {10, 0, 20, 10, kAccepted, 0},     // the newest article always stays
      {10, 4, 20, 6, kAccepted, 4},      // stays behind the cutoff
      {10, 4, 20, 11, kRejected, 4},     // beyond the newest: not in the group
      {10, 0, 20, 11, kRejected, 0},
  };
  for (const Case& c : cases) {
    // A new group for every case, since decideCopy changes the cutoff: with days 10, age 9 and
    // number 4 it goes from 0 to 4.
    EGroup group(line, "/x/");
    group.days = c.days;
    group.cutoff = c.cutoff;
    EXPECT_EQ(decideCopy(group, c.age, c.number), c.decision)
        << c.days << " " << c.cutoff << " " << c.age << " " << c.number;
    EXPECT_EQ(group.cutoff, c.cutoffAfter);
  }
  EXPECT_STREQ(decisionName(kFirstAccepted), "first accepted");
}

// Only rename is replaced; it fails with EACCES and moves nothing. Other calls go to the base
// class, set up over the POSIX file system.
class FailingRename : public FileSystemWrapper {
 public:
  FailingRename() : FileSystemWrapper(posixFileSystem()) {}
  bool rename(const std::string&, const std::string&, int* error) override {
    *error = EACCES;
    return false;
  }
};

TEST(RenameFilesDeathTest, FailedRenameIsFatal) {
  TempDir dir;
  writeFile(dir.file("g.tdx"), "new");
  // The statement runs in a child process, so neither its exit nor the file system it sets, a
  // local object, reaches the other tests. The expected text is a regular expression searched for
  // in standard error.
  EXPECT_EXIT(
      {
        Settings settings;
        settings.setSaveAtExit(false);
        FailingRename failing;
        FileSystem::setCurrent(&failing);
        ExpireRun run(settings);
        run.renameFiles(dir.file("g"), ".cdx", ".tdx");
      },
      ::testing::ExitedWithCode(1),
      "Cannot rename " + dir.file("g.tdx") + " to " + dir.file("g.cdx"));
}

TEST(RenameFiles, WithoutUpdateThrowsTheTemporaryAwayUnlessVerboseThree) {
  TempDir dir;
  Settings settings;
  settings.setSaveAtExit(false);
  ExpireRun run(settings);
  run.update = false;
  writeFile(dir.file("g.tdx"), "new");
  writeFile(dir.file("g.cdx"), "old");
  // The first extension names the file to be replaced, the second the temporary that takes its
  // place.
  run.renameFiles(dir.file("g"), ".cdx", ".tdx");
  EXPECT_FALSE(testing::fileExists(dir.file("g.tdx")));
  EXPECT_EQ(testing::readFile(dir.file("g.cdx")), "old");
  writeFile(dir.file("g.tdx"), "new");
  // At this level the temporary is kept for inspection, still without replacing anything.
  run.verbose = 3;
  run.renameFiles(dir.file("g"), ".cdx", ".tdx");
  EXPECT_TRUE(testing::fileExists(dir.file("g.tdx")));
  // The temporary left by the call before is now used. Verbose is still 3, which shows that with
  // update on the level does not hold back the rename.
  run.update = true;
  run.renameFiles(dir.file("g"), ".cdx", ".tdx");
  EXPECT_EQ(testing::readFile(dir.file("g.cdx")), "new");
  EXPECT_FALSE(testing::fileExists(dir.file("g.tdx")));
}

}  // namespace
}  // namespace tavik
