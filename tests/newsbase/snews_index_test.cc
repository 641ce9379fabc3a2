/*
 * Tests the text lines of the SNEWS index: offset, article number, time and subject. Lines are
 * built by snewsIndexLine, read back by the two parsers and moved to another offset by
 * rewriteSnewsLine. The parsers report success by their result and hand the numbers out through
 * pointers.
 */
#include "newsbase/snews_index.h"

#include <gtest/gtest.h>

#include <climits>

#include <string>

namespace tavik {
namespace {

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
  // Numbers are filled with zeros to eight digits but never shortened, so an offset of 123456789
  // takes nine. Two blanks stand before the subject even when it is empty.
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
  // Zero is a valid offset, that of a group's first article, so only the result tells it from a
  // line without a number.
  EXPECT_TRUE(parseSnewsOffset("00000000 00000001", &offset));
  EXPECT_EQ(offset, 0);
  EXPECT_FALSE(parseSnewsOffset("\r\n", &offset));
  EXPECT_FALSE(parseSnewsOffset("", &offset));
  EXPECT_TRUE(parseSnewsOffset(std::string(300, ' ') + "5", &offset) == false)
      << "only the start of a line is read";
}

TEST(SnewsIndexTest, LeadingNumbersReadAsPercentLdReadsThem) {
  // Lines as written are read without strtol; every other form must still
  // read as "%ld %ld" reads it.
  struct Case {
    // A std::string, so that the row with a NUL keeps all six bytes. Its literal is split because
    // "\02" would be read as one octal escape.
    std::string line;
    bool read;
    // The 19-digit row needs a long of 64 bits.
    long offset;
    long number;
  } cases[] = {
      {"00000100 00000002 1766476800  Subject: x\r\n", true, 100, 2},
      {"100 2", true, 100, 2},                                 // no line end, short numbers
      {"  100 2\r\n", true, 100, 2},                          // blanks first
      {"100\t2\r\n", true, 100, 2},                           // a tab between
      {"100   2\r\n", true, 100, 2},                          // several blanks
      {"100 -2\r\n", true, 100, -2},                          // a sign
      {"+100 2\r\n", true, 100, 2},
      {"100 2x\r\n", true, 100, 2},                           // stops at the first non-digit
      {"100x 2\r\n", false, 0, 0},                            // nothing after the first number
      {"100 x\r\n", false, 0, 0},
      {std::string("100 \0" "2", 6), false, 0, 0},            // a NUL ends the line
      {"1234567890123456789 2\r\n", true, 1234567890123456789, 2},  // 19 digits
      {"99999999999999999999 2\r\n", true, LONG_MAX, 2},     // past the range: the largest
      {"100 99999999999999999999\r\n", true, 100, LONG_MAX},
  };
  for (const Case& c : cases) {
    long offset = -7;
    long number = -7;
    EXPECT_EQ(parseSnewsOffsetAndNumber(c.line, &offset, &number), c.read) << c.line;
    // The numbers are compared only after a successful read; the zeros in the failing rows are
    // mere fillers.
    if (c.read) {
      EXPECT_EQ(offset, c.offset) << c.line;
      EXPECT_EQ(number, c.number) << c.line;
    }
  }
}

TEST(SnewsIndexTest, RewriteChangesOnlyTheOffset) {
  std::string line = snewsIndexLine(9000, 7, 1766476800, "Subject: Re: kept as it was");
  long offset = 0;
  long number = 0;
  ASSERT_TRUE(parseSnewsOffsetAndNumber(line, &offset, &number));
  // As after 5000 bytes were cut from the front of the group file: 9000 becomes 4000. Both fill
  // eight digits, so everything from the ninth character on can be compared as it stands.
  std::string rewritten = rewriteSnewsLine(line, offset - 5000);
  EXPECT_EQ(rewritten, "00004000 00000007 1766476800  Subject: Re: kept as it was\r\n");
  EXPECT_EQ(rewritten.substr(8), line.substr(8));
  // An unchanged offset gives back the same line, even with offset 0 and no subject.
  EXPECT_EQ(rewriteSnewsLine(snewsIndexLine(0, 1, 2, ""), 0), snewsIndexLine(0, 1, 2, ""));
}

}  // namespace
}  // namespace tavik
