#include "newsbase/history_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file.h"
#include "tests/support/temp_dir.h"

namespace tavik {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

const char kHistory[] =
    "<20261223073047.GA12345@host> 1766476800 comp.lang.c 00000001  misc.test 00000004  \r\n"
    " 1766476800 junk 00000002  \r\n"
    "<no-brackets 1766476800 junk 00000003  \n"
    "<Mixed.Case@Host> 1766476900 junk 00000004  \n"
    "x<inside@host> 1766476900 junk 00000005  \r\n"
    "<last@host> 1766476999 junk 00000006  ";

class HistorySetTest : public ::testing::TestWithParam<const char*> {
 protected:
  TempDir dir;
};

TEST_P(HistorySetTest, ReadsOnlyAngleBracketLinesAndEndsAtTheEnd) {
  writeFile(dir.file("history.snw"), kHistory);
  std::unique_ptr<File> file = File::open(dir.file("history.snw"), GetParam());
  ASSERT_NE(file, nullptr);
  HistorySet set;
  ASSERT_TRUE(set.read(*file));
  EXPECT_EQ(set.size(), 4u);
  EXPECT_EQ(file->tell(), static_cast<int64_t>(sizeof kHistory - 1));
  struct Case {
    const char* identifier;
    bool known;
  } cases[] = {
      {"<20261223073047.GA12345@host>", true},
      {"<20261223073047.GA12345@host>\r\n", true},
      {"<20261223073047.GA12399@host>", false},
      {"<20261223073047.ga12345@host>", false},
      {"<Mixed.Case@Host>", true},
      {"<mixed.case@host>", false},
      {"<no-brackets", true},
      {"<inside@host>", false},
      {"<last@host>", true},
      {"", false},
      {"<20261223073047.GA12345@host", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(set.contains(c.identifier), c.known) << c.identifier;
  }

  // Ready for appending after the last line.
  ASSERT_TRUE(file->write("\n<new@host> 1 junk 00000007  \n"));
  ASSERT_TRUE(file->close());
  EXPECT_EQ(readFile(dir.file("history.snw")).substr(sizeof kHistory - 1),
            std::string(GetParam()[1] == 'b' || GetParam()[2] == 'b'
                            ? "\n<new@host> 1 junk 00000007  \n"
                            : "\r\n<new@host> 1 junk 00000007  \r\n"));
}

INSTANTIATE_TEST_SUITE_P(Modes, HistorySetTest, ::testing::Values("a+", "a+b", "r+b"));

TEST(HistorySetAddTest, AddedIdentifiersAreFoundByTheirIdentifierAlone) {
  HistorySet set;
  EXPECT_FALSE(set.contains("<a@b>"));
  set.add("<a@b> 1766476800 junk 00000001  \r\n");
  EXPECT_TRUE(set.contains("<a@b>"));
  EXPECT_TRUE(set.contains("<a@b>\t"));
  EXPECT_EQ(messageIdKey("<a@b>\r\n"), "<a@b>");
  EXPECT_EQ(messageIdKey("<a@b>"), "<a@b>");
  EXPECT_EQ(messageIdKey(" <a@b>"), "");
}

TEST(HistorySetAddTest, KeyEndsAtTheFirstBlankTabOrLineEnd) {
  // Ends at every distance from an eight-byte boundary; other control
  // characters belong to the key.
  for (std::size_t length = 1; length < 20; ++length) {
    std::string key = "<" + std::string(length, 'k');
    for (const char* end : {" 1", "\t1", "\r\n", "\n", ""}) {
      EXPECT_EQ(messageIdKey(key + end), key) << length << " " << end;
    }
    std::string withControl = key + "\x01\x7f\x80z";
    EXPECT_EQ(messageIdKey(withControl + " 1"), withControl) << length;
  }
}

TEST(HistorySetReadTest, EveryLineCountsWhereverTheReadBufferEnds) {
  // Short lines make the table's first size too small, and lines cross the
  // stream's read buffer at every offset.
  TempDir dir;
  std::string text;
  std::vector<std::string> ids;
  for (int i = 0; text.size() < 3 * 64 * 1024; ++i) {
    ids.push_back("<" + std::to_string(i) + ">");
    text += ids.back() + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? " 1 g 00000001  \n" : "\n");
  }
  text += "<last>";  // no line end
  writeFile(dir.file("h"), text);
  std::unique_ptr<File> file = File::open(dir.file("h"), "a+");
  HistorySet set;
  ASSERT_TRUE(set.read(*file));
  EXPECT_EQ(set.size(), ids.size() + 1);
  for (const std::string& id : ids) ASSERT_TRUE(set.contains(id)) << id;
  EXPECT_TRUE(set.contains("<last>"));
  EXPECT_FALSE(set.contains("<" + std::to_string(ids.size()) + ">"));
}

TEST(HistorySetAddTest, LongLineIsOneIdentifier) {
  TempDir dir;
  std::string longId = "<" + std::string(1500, 'x') + "@host>";
  writeFile(dir.file("h"), longId + " 1 junk 00000001  \r\n<" + std::string(1100, 'y') +
                               "<tail@host> 1 junk 2  \r\n<short@host> 1 junk 3  \r\n");
  std::unique_ptr<File> file = File::open(dir.file("h"), "a+");
  HistorySet set;
  ASSERT_TRUE(set.read(*file));
  EXPECT_EQ(set.size(), 3u);
  EXPECT_FALSE(set.contains("<tail@host>")) << "the tail of a long line is not a line";
  EXPECT_TRUE(set.contains("<short@host>"));
}

}  // namespace
}  // namespace tavik
