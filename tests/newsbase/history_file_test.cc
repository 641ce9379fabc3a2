#include "newsbase/history_file.h"

#include <gtest/gtest.h>

#include <string>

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
