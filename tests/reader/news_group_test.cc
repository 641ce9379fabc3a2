// Groups in the reader: active lines, flag bytes, counts and list lines.

#include <gtest/gtest.h>

#include "reader/model_observer.h"
#include "reader/news_group.h"
#include "tests/reader/reader_fixture.h"

namespace tavik::testing {
namespace {

// Builds single groups straight from active lines and checks parsing, flag bytes, counts and list
// text. A line gives low and high; the articles are low + 1 to high, and all start unread. setBits
// and clearBits change the unread count only when a read bit really changes, and the observer set
// in the state hears of flag changes. Every group takes state(), so SetUp starts the reader first.
class NewsGroupTest : public ReaderFixture {
 protected:
  void SetUp() override {
    makeBase({});
    startReader();
  }
};

struct LineCase {
  const char* line;
  const char* name;
  const char* file;
  int32_t low;
  int32_t high;
};

TEST_F(NewsGroupTest, ActiveLinesGiveNameFileAndRange) {
  // Fields are parted by blanks or tabs, and leading blanks are skipped. Numbers are decimal in
  // spite of leading zeros, so 00000010 is 10, and they end at the first other character, so 12abc
  // is 12. A file name is cut to eight characters.
  const LineCase cases[] = {
      {"misc.test misc 00000000 00000000 y\r\n", "misc.test", "misc", 0, 0},
      {"comp.lang.c\tc\t00000010 00000022 y\n", "comp.lang.c", "c", 10, 22},
      {"  lead  blanks 5 7", "lead", "blanks", 5, 7},
      {"files.longer longfilename 1 3 y", "files.longer", "longfile", 1, 3},
      {"garbage.numbers g 12abc 15x", "garbage.numbers", "g", 12, 15},
  };
  for (const LineCase& c : cases) {
    NewsGroup group(state(), c.line, 0);
    EXPECT_EQ(group.name(), c.name) << c.line;
    EXPECT_EQ(group.file(), c.file) << c.line;
    EXPECT_EQ(group.low(), c.low) << c.line;
    EXPECT_EQ(group.high(), c.high) << c.line;
    EXPECT_EQ(group.unread(), c.high - c.low) << c.line;
    EXPECT_FALSE(group.modified());
  }
  // A name of 70 characters is cut to 60 instead of stopping the reader.
  NewsGroup longName(state(), std::string(70, 'n') + " f 0 1", 0);
  EXPECT_EQ(longName.name(), std::string(60, 'n'));
}

TEST_F(NewsGroupTest, CorruptActiveLinesStopWithTheLineNumber) {
  // In order: empty lines, missing fields, high below low, file names with a slash, a negative
  // low, and a high one past the largest 32-bit signed value.
  const char* const bad[] = {"", "\r\n", "only.name", "name file 5", "name file 9 5", "name ../up 0 1",
                             "name a/b 0 1", "name file -1 2", "name file 2147483647 2147483648"};
  for (const char* line : bad) {
    // The constructor itself ends the process, so each line needs its own child. The reported 7 is
    // the number passed in, not one worked out from the text.
    EXPECT_EXIT(NewsGroup(state(), line, 7), ::testing::ExitedWithCode(1),
                "active file corrupt at line 7")
        << line;
  }
  // Counts past 16 bits are counts, not corrupt lines.
  for (int32_t high : {32767, 32768, 65536, 100000}) {
    NewsGroup wide(state(), "name file 0 " + std::to_string(high), 0);
    EXPECT_EQ(wide.count(), high);
    EXPECT_EQ(wide.unread(), high);
    wide.setBits(high, kReadFlag);
    EXPECT_EQ(wide.unread(), high - 1);
    EXPECT_EQ(wide.flags(high), kReadFlag);
  }
}

class CountingObserver : public ModelObserver {
 public:
  void groupChanged(const NewsGroup&) override { ++changes; }
  int changes = 0;
};

TEST_F(NewsGroupTest, FlagChangesReportNewBitsAndKeepCounts) {
  CountingObserver observer;
  // The observer is a local variable, so it has to be taken out of the state again at the end of
  // the test.
  state().setObserver(&observer);
  NewsGroup group(state(), "g f 10 15", 0);  // articles 11 .. 15
  // setBits returns only the bits that were not set before, so repeating the read bit below gives
  // 0 and tells the observer nothing.
  EXPECT_EQ(group.setBits(11, kReadFlag | kKilledFlag), kReadFlag | kKilledFlag);
  EXPECT_EQ(group.unread(), 4);
  EXPECT_TRUE(group.modified());
  EXPECT_EQ(group.setBits(11, kReadFlag), 0);
  EXPECT_EQ(group.unread(), 4);
  EXPECT_EQ(group.setBits(12, kKilledFlag), kKilledFlag);
  EXPECT_EQ(group.unread(), 4) << "killing does not read";
  // One call for article 11 and one for 12; the repeat on 11 changed nothing.
  EXPECT_EQ(observer.changes, 2);

  // The deleted bit was never set on 11, so only the read bit is returned as cleared.
  EXPECT_EQ(group.clearBits(11, kReadFlag | kDeletedFlag), kReadFlag);
  EXPECT_EQ(group.unread(), 5);
  EXPECT_EQ(group.flags(11), kKilledFlag);

  // 10 is low itself and 16 is one past high. Articles outside the range cannot be changed and
  // look read, so they never seem to be waiting.
  for (int32_t outside : {10, 16, 0, -1}) {
    EXPECT_EQ(group.setBits(outside, kReadFlag), 0);
    EXPECT_EQ(group.clearBits(outside, kReadFlag), 0);
    EXPECT_EQ(group.flags(outside), kReadFlag);
  }
  EXPECT_EQ(group.unread(), 5);

  // Cleared first, so that the modified mark seen below can only come from setBitsOnAll.
  group.setModified(false);
  group.setBitsOnAll(kReadFlag);
  EXPECT_EQ(group.unread(), 0);
  EXPECT_TRUE(group.modified());
  for (int32_t n = 11; n <= 15; ++n) EXPECT_TRUE(group.flags(n) & kReadFlag);
  group.clearBitsOnAll(kReadFlag);
  EXPECT_EQ(group.unread(), 5);
  EXPECT_EQ(group.flags(12), kKilledFlag);
  state().setObserver(nullptr);
}

TEST_F(NewsGroupTest, GrowingAddsUnreadArticles) {
  NewsGroup group(state(), "Mail-box box 0 20", 0);
  group.setBits(20, kReadFlag);
  group.grow(40);
  EXPECT_EQ(group.high(), 40);
  // 19 of the first 20 are unread, and growing to 40 adds 20 more.
  EXPECT_EQ(group.unread(), 39);
  EXPECT_EQ(group.flags(20), kReadFlag);
  EXPECT_EQ(group.flags(21), 0);
  EXPECT_EQ(group.flags(40), 0);
}

// One article at a time, as a folder grows by copies: room made ahead must
// not hand a new article the flags of an earlier one, nor of the spare
// byte that marking all sets.
TEST_F(NewsGroupTest, GrowingOneByOneStartsEveryArticleUnflagged) {
  NewsGroup group(state(), "Mail-box box 0 0", 0);
  for (int32_t n = 1; n <= 200; ++n) {
    group.grow(n);
    ASSERT_EQ(group.flags(n), 0) << n;
    if (n % 2 == 1) continue;
    // Every second step marks everything, the new article included.
    group.setBitsOnAll(kReadFlag | kKilledFlag);
    // The two newest articles end up with different flags, 199 killed only and 200 read only,
    // while the older ones keep both. After the last step 199 is the one unread article.
    group.clearBits(n - 1, kReadFlag);
    group.clearBits(n, kKilledFlag);
  }
  EXPECT_EQ(group.count(), 200);
  EXPECT_EQ(group.unread(), 1);
  EXPECT_EQ(group.flags(199), kKilledFlag);
  EXPECT_EQ(group.flags(200), kReadFlag);
  group.grow(1000);
  // The 800 new articles join the one that was unread.
  EXPECT_EQ(group.unread(), 801);
  EXPECT_EQ(group.flags(201), 0);
  EXPECT_EQ(group.flags(1000), 0);
  EXPECT_EQ(group.flags(198), kReadFlag | kKilledFlag);
}

TEST_F(NewsGroupTest, ListLinesBlankZeroCountsAndCutNames) {
  NewsGroup twelve(state(), "misc.test misc 0 12", 0);
  twelve.setBitsOnAll(kReadFlag);
  EXPECT_EQ(twelve.listLine(), "       12 misc.test");
  NewsGroup empty(state(), "misc.empty e 4 4", 0);
  EXPECT_EQ(empty.listLine(), "          misc.empty");
  EXPECT_EQ(empty.lineWidth(), 10 + 10);
  NewsGroup wide(state(), "w f 0 30000", 0);
  wide.setBitsOnAll(kReadFlag);
  wide.clearBits(1, kReadFlag);
  // Each count has four columns. A count of five digits is not cut but pushes the name one column
  // to the right, here and in the last check below.
  EXPECT_EQ(wide.listLine(), "   1 30000 w");
  NewsGroup longName(state(), std::string(60, 'x') + " f 0 1", 0);
  EXPECT_EQ(longName.listLine().size(), 10u + 60u);
  // The text is cut to 70 characters, which with the ten columns of counts fills 80.
  EXPECT_EQ(formatListLine(0, 0, std::string(80, 'y')), std::string(10, ' ') + std::string(70, 'y'));
  EXPECT_EQ(formatListLine(30000, 0, "t"), "30000      t");
}

TEST_F(NewsGroupTest, EndSeparatorOnlyAsTheLastLine) {
  NewsGroup group(state(), "g f 0 1", 0);
  struct Case {
    std::string text;
    int32_t separator;
  };
  // The result is the offset of the separator, or -1. It must start a line and may be followed by
  // one line end at most: after "body" and CRLF it stands at 6, while after "body " it does not
  // count. The last text is shorter than the separator itself.
  const Case cases[] = {
      {"body\n@@@@END", 5},
      {"body\n@@@@END\r\n", 5},
      {"body\r\n@@@@END\n", 6},
      {"@@@@END", 0},
      {"body @@@@END", -1},
      {"body\n@@@@ENDX", -1},
      {"body\n@@@@END\nand the text goes on", -1},
      {"short", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(group.endSeparator(c.text), c.separator) << c.text;
}

}  // namespace
}  // namespace tavik::testing
