/*
 * Pins down the text of an index line: three numbers zero-padded to at least eight digits, then
 * two blanks, the subject and CR LF. The parsers take the leading numbers back out of that text,
 * and the rewriter replaces the first of them. The last test chains the three, so a layout change
 * made in just one of them fails here.
 */
#include "newsbase/snews_index.h"

#include <gtest/gtest.h>

#include <string>

namespace tavik {
namespace {

// Eight digits is a minimum and not a cut: offset 123456789 keeps its nine digits, which moves the
// later columns one place to the right.
TEST(SnewsIndexTest, LineLayout) {
  struct Case {
    int64_t offset;
    uint32_t number;
    int64_t time;
    const char* subject;
    const char* line;
  } cases[] = {
      {0, 1, 1766476800, "Subject: Hello", "00000000 00000001 1766476800  Subject: Hello\r\n"},
      {4711, 12, 42, "", "00004711 00000012 00000042  \r\n"},
      {123456789, 99999999, 1, "subject:x", "123456789 99999999 00000001  subject:x\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(snewsIndexLine(c.offset, c.number, c.time, c.subject), c.line);
  }
}

TEST(SnewsIndexTest, ParsingTheLeadingNumbers) {
  long offset = -1;
  long number = -1;
  EXPECT_TRUE(
      parseSnewsOffsetAndNumber("00004711 00000012 00000042  Subject: x\r\n", &offset, &number));
  EXPECT_EQ(offset, 4711);
  EXPECT_EQ(number, 12);
  EXPECT_FALSE(parseSnewsOffsetAndNumber("00004711\r\n", &offset, &number));
  EXPECT_FALSE(parseSnewsOffsetAndNumber("junk 1\r\n", &offset, &number));
  EXPECT_TRUE(parseSnewsOffset("00000000 00000001", &offset));
  EXPECT_EQ(offset, 0);
  EXPECT_FALSE(parseSnewsOffset("\r\n", &offset));
  EXPECT_FALSE(parseSnewsOffset("", &offset));
  EXPECT_TRUE(parseSnewsOffset(std::string(300, ' ') + "5", &offset) == false)
      << "only the start of a line is read";
}

TEST(SnewsIndexTest, RewriteChangesOnlyTheOffset) {
  std::string line = snewsIndexLine(9000, 7, 1766476800, "Subject: Re: kept as it was");
  long offset = 0;
  long number = 0;
  ASSERT_TRUE(parseSnewsOffsetAndNumber(line, &offset, &number));
  // 9000 less 5000 gives 4000, again padded to eight digits, so the text from index 8 on must be
  // identical in both lines.
  std::string rewritten = rewriteSnewsLine(line, offset - 5000);
  EXPECT_EQ(rewritten, "00004000 00000007 1766476800  Subject: Re: kept as it was\r\n");
  EXPECT_EQ(rewritten.substr(8), line.substr(8));
  EXPECT_EQ(rewriteSnewsLine(snewsIndexLine(0, 1, 2, ""), 0), snewsIndexLine(0, 1, 2, ""));
}

}  // namespace
}  // namespace tavik
