// Reading help files: the header, offsets and index, topics, title lookup
// and where the file is looked for.

#include "ui/help_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/ui/ui_fixture.h"
#include "ui/help_source.h"

namespace tavik {
namespace {

using testing::TempDir;
using testing::writeFile;

// Two topics; the second has a link back to the first.
const char kSmallFile[] =
    "2 3\n"
    "    60\n"
    "    87\n"
    "0 Options\n"
    "1 Second topic\n"
    "1  Leading blank\n"
    "10 2 0\n"
    "Options   \n"
    "line two\n"
    "12 1 1\n"
    "see Options\n"
    "7 4 0 0\n";

// The offsets in kSmallFile count bytes from the start of the file: the header, offset and index
// lines take 60 bytes, and the first topic takes 27 more, giving 87. Editing any line of that text
// means recomputing the offsets after it.
class HelpFileTest : public UiTest {
 protected:
  HelpFile help;
  TempDir dir;
  std::string path(const char* name = "t.HLP") { return dir.file(name); }
};

TEST_F(HelpFileTest, ReadsIndexAndTopics) {
  writeFile(path(), kSmallFile);
  ASSERT_TRUE(help.load(path()));
  EXPECT_EQ(help.topicCount(), 2);
  // More titles than topics: two index lines point at topic 1.
  ASSERT_EQ(help.index().size(), 3u);
  HelpTopic topic;
  ASSERT_TRUE(help.readTopic(1, &topic));
  // A topic's first line gives its width, its number of lines and its number of links, here 12, 1
  // and 1.
  EXPECT_EQ(topic.width, 12);
  ASSERT_EQ(topic.lines.size(), 1u);
  EXPECT_EQ(topic.lines[0], "see Options");
  ASSERT_EQ(topic.links.size(), 1u);
  EXPECT_EQ(topic.links[0].width, 7);
  EXPECT_EQ(topic.links[0].column, 4);
  EXPECT_EQ(topic.links[0].topic, 0);
  ASSERT_TRUE(help.readTopic(0, &topic));
  // The same HelpTopic is read into again, so its old lines must be replaced and not added to.
  // Trailing blanks in a line are kept.
  EXPECT_EQ(topic.lines, (std::vector<std::string>{"Options   ", "line two"}));
  // Valid numbers run from 0 to topicCount() - 1; others are refused.
  EXPECT_FALSE(help.readTopic(2, &topic));
  EXPECT_FALSE(help.readTopic(-1, &topic));
}

// The whole title has to match once the marks are stripped, so neither "Option" nor "Options x"
// finds "Options". An empty title finds nothing.
TEST_F(HelpFileTest, TitleLookupIgnoresTildeTrailingDotsBlanksAndCase) {
  writeFile(path(), kSmallFile);
  ASSERT_TRUE(help.load(path()));
  struct Case {
    const char* title;
    int topic;
  } cases[] = {
      {"Options", 0},       {"~Options", 0},      {"Options...", 0}, {"Options   ", 0},
      {"  oPTIONS", 0},     {"second ~topic", 1}, {"Option", -1},    {"Options x", -1},
      // The index title keeps its second blank; no lookup can match it.
      {"Leading blank", -1}, {" Leading blank", -1}, {"", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(help.findTopic(c.title), c.topic) << c.title;
}

// A failed load must not leave a half-read table behind: even where the header or some offsets
// were readable, both the count and the index end up empty.
TEST_F(HelpFileTest, MalformedFilesLeaveHelpEmpty) {
  const char* cases[] = {
      "",                              // no header
      "x 1\n",                         // header not numbers
      "2 0\n    60\n",                 // an offset missing
      "1 1\n    60\n0Options\n",       // no blank after the topic number
      "1 2\n    60\n0 Options\n",      // an index line missing
      "-1 0\n",                        // negative count
  };
  for (const char* text : cases) {
    writeFile(path(), text);
    EXPECT_FALSE(help.load(path())) << text;
    EXPECT_EQ(help.topicCount(), 0) << text;
    EXPECT_TRUE(help.index().empty()) << text;
  }
}

TEST_F(HelpFileTest, CarriageReturnLineEndsOpenButShowNothing) {
  std::string crlf;
  for (const char* c = kSmallFile; *c != '\0'; ++c) {
    if (*c == '\n') crlf += '\r';
    crlf += *c;
  }
  // The offsets grow by one byte per line before each topic.
  crlf.replace(crlf.find("    60"), 6, "    66");
  // Nine lines precede the second topic, six of header, offsets and index and three of the first
  // topic, so 87 becomes 96; the first has six before it, so 60 becomes 66. Each replacement is as
  // long as the text it replaces, which keeps the other bytes in place.
  crlf.replace(crlf.find("    87"), 6, "    96");
  writeFile(path(), crlf);
  ASSERT_TRUE(help.load(path()));
  HelpTopic topic;
  EXPECT_FALSE(help.readTopic(0, &topic));
  EXPECT_FALSE(help.readTopic(1, &topic));
  EXPECT_EQ(help.findTopic("Options"), -1);
}

// load accepts the file although a link line is broken, so the damage comes out when that topic is
// read.
TEST_F(HelpFileTest, MalformedTopicIsNotShown) {
  std::string text = kSmallFile;
  text.replace(text.find("7 4 0 0"), 7, "7 4 x 0");
  writeFile(path(), text);
  ASSERT_TRUE(help.load(path()));
  HelpTopic topic;
  EXPECT_FALSE(help.readTopic(1, &topic));
  int windows = app->windows.count();
  // The return value tells whether the number is in range, not whether a window opened: 1 for the
  // damaged topic, 0 for number 7.
  EXPECT_EQ(help.showTopic(1), 1);  // a valid number, nothing shown
  EXPECT_EQ(app->windows.count(), windows);
  EXPECT_EQ(help.showTopic(7), 0);
}

// Where open looks: current directory, the program's directory, PATH, then
// the extra directories; the first file found is used even when damaged.
class HelpSearchTest : public HelpFileTest {
 protected:
  // PATH and the current directory belong to the whole process, so both are saved before they are
  // changed. The old PATH is copied into a string because setenv may invalidate the pointer from
  // getenv.
  void SetUp() override {
    for (const char* d : {"cwd", "bin", "path1", "path2", "share"}) testing::makeDir(dir.file(d));
    char* old = std::getenv("PATH");
    oldPath_ = old != nullptr ? old : "";
    setenv("PATH", (dir.file("path1") + ":" + dir.file("path2")).c_str(), 1);
    char buffer[4096];
    oldCwd_ = getcwd(buffer, sizeof buffer) != nullptr ? buffer : "/";
    ASSERT_EQ(chdir(dir.file("cwd").c_str()), 0);
  }
  // Runs before the fixture's members are destroyed, so the process has left the temporary tree by
  // the time dir goes.
  void TearDown() override {
    setenv("PATH", oldPath_.c_str(), 1);
    ASSERT_EQ(chdir(oldCwd_.c_str()), 0);
  }
  // A help file whose one topic is titled `where`.
  void place(const char* where) {
    std::string out, error;
    ASSERT_TRUE(compileHelp(std::string("@topic ") + where + "\ntext\n", &out, &error)) << error;
    // The directory's name doubles as the topic title, so looking up a title tells which file was
    // opened.
    writeFile(dir.file(where) + "/prog.HLP", out);
  }
  bool openFound() {
    return HelpFile::open("prog", dir.file("bin") + "/prog", {dir.file("share")});
  }
  // Returns -2 when no help file is open, which keeps that apart from the -1 of a title not found.
  int found(const char* title) {
    HelpFile* h = currentHelpFile();
    return h != nullptr ? h->findTopic(title) : -2;
  }

 private:
  std::string oldPath_;
  std::string oldCwd_;
};

TEST_F(HelpSearchTest, TakesTheFirstPlaceInOrder) {
  EXPECT_FALSE(openFound());
  EXPECT_EQ(app->helpFile, nullptr);
  // Runs from the last place searched to the first. Earlier files stay where they are, so each new
  // one must win over all those placed before it.
  const char* order[] = {"share", "path2", "path1", "bin", "cwd"};
  for (const char* where : order) {
    place(where);
    ASSERT_TRUE(openFound()) << where;
    EXPECT_EQ(found(where), 0) << where;
  }
}

// path1 is searched before share, so the good file in share is not used as a fallback.
TEST_F(HelpSearchTest, DamagedFirstFileLeavesHelpUnavailable) {
  place("share");
  writeFile(dir.file("path1") + "/prog.HLP", "garbage\n");
  EXPECT_FALSE(openFound());
  EXPECT_EQ(app->helpFile, nullptr);
}

TEST(HelpSource, CompilesLinksAndPages) {
  std::string source = "# comment\n@topic First\n@also Other name\nsee {Second} and {it|First}\n";
  source += "@topic Second\n";
  // Second fills pages of 17, 17 and 6 lines, which become topics 1 to 3 after First as topic 0.
  for (int i = 0; i < 40; ++i) source += "line " + std::to_string(i) + "\n";
  source += "\n\n";
  std::string out, error;
  ASSERT_TRUE(compileHelp(source, &out, &error)) << error;
  TempDir dir;
  writeFile(dir.file("x.HLP"), out);
  HelpFile help;
  ASSERT_TRUE(help.load(dir.file("x.HLP")));
  // 40 lines at 17 a page: three pages, only the first in the index.
  EXPECT_EQ(help.topicCount(), 4);
  // Index entries are First, its extra name from @also, and Second.
  EXPECT_EQ(help.index().size(), 3u);
  EXPECT_EQ(help.findTopic("other name"), 0);
  EXPECT_EQ(help.findTopic("Second"), 1);
  HelpTopic topic;
  ASSERT_TRUE(help.readTopic(0, &topic));
  // {it|First} shows "it" and leads to First. "see " puts the first link at column 4; its 6
  // letters and " and " put the next at 15.
  EXPECT_EQ(topic.lines[0], "see Second and it");
  ASSERT_EQ(topic.links.size(), 2u);
  EXPECT_EQ(topic.links[0].column, 4);
  EXPECT_EQ(topic.links[0].width, 6);
  EXPECT_EQ(topic.links[0].topic, 1);
  EXPECT_EQ(topic.links[1].column, 15);
  EXPECT_EQ(topic.links[1].topic, 0);
  ASSERT_TRUE(help.readTopic(1, &topic));
  EXPECT_EQ(topic.height, kHelpPageLines);
  // A page with more to come ends in a line that names the PgDn key.
  EXPECT_NE(topic.lines.back().find("PgDn"), std::string::npos);
  ASSERT_TRUE(help.readTopic(3, &topic));
  EXPECT_EQ(topic.lines.back(), "line 39");  // trailing blank lines dropped
}

// Titles are compared for duplicates as loosely as in lookup, so "~a." repeats "A". Line numbers
// in the messages start at 1.
TEST(HelpSource, RefusesBrokenSources) {
  struct Case {
    const char* source;
    const char* error;
  } cases[] = {
      {"@topic A\n{B}\n", "line 2: no topic \"B\""},
      {"@topic A\n@topic ~a.\n", "given twice"},
      {"@topic A\nsee {A\n", "line 2: unclosed"},
      {"text first\n@topic A\n", "line 1: text before"},
      {"@topic A\n"
       "0123456789012345678901234567890123456789012345678901234567890123456789012345\n",
       "line 2: wider"},
  };
  for (const Case& c : cases) {
    std::string out, error;
    EXPECT_FALSE(compileHelp(c.source, &out, &error)) << c.source;
    // Looks for a part of the message, so its remaining wording may change freely.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace tavik
