/*
 * Checks the matchers that recognise a line by the keyword it starts with and pass on what
 * follows. A match skips the blanks after the keyword, and optionally one "Re:", then offers the
 * value to store(); the found bit is set if store() accepts it. The variants keep the value as cut
 * text, as a file position, as both, or as a view into the line. matchAll() offers one line to a
 * list of matchers, and resetAll() clears their found bits before the next use.
 */
#include "common/parse_line.h"

#include <gtest/gtest.h>

#include <string>

namespace tavik {
namespace {

// The colon is part of the keyword, which is why "Subjects:" and "Subject-Line:" do not match.
TEST(ParseLineTest, KeywordMatchesInAnyCaseOnlyAtTheStart) {
  struct Case {
    const char* line;
    bool matches;
    const char* value;
  } cases[] = {
      {"Subject: hello\r\n", true, "hello"},
      {"SUBJECT:   \tspaced out\n", true, "spaced out"},
      {"subject:tight", true, "tight"},
      {"Subject:", true, ""},
      {"Subjects: longer header name", false, ""},
      {"Subject-Line: longer header name", false, ""},
      {"Subject hello", false, ""},
      {" Subject: indented", false, ""},
      {"Subj", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    // A new matcher for each line, because a miss does not clear the found bit of an earlier
    // match.
    StringParseLine matcher("Subject:", 60);
    EXPECT_EQ(matcher.matchLine(c.line), c.matches) << c.line;
    EXPECT_EQ(matcher.found(), c.matches) << c.line;
    EXPECT_EQ(matcher.value(), c.value) << c.line;
  }
}

// The size counts characters of the value, with no room taken by a terminator: size 1 turns "RO"
// into "R". Size 0 still matches but keeps nothing. Several CRs before the LF are removed
// together, while a CR inside the text and trailing blanks stay.
TEST(ParseLineTest, StringValueIsCutToItsSizeAndLosesItsLineEnd) {
  struct Case {
    std::size_t size;
    const char* line;
    const char* value;
  } cases[] = {
      {10, "Subject: 123456789012345678901234567890\r\n", "1234567890"},
      {10, "Subject: 12345678\r\n", "12345678"},
      {10, "Subject: 123456789\r\n", "123456789"},  // the CR is cut off by the size
      {10, "Subject: 1234567890\r\n", "1234567890"},
      {60, "Subject: trailing blanks stay  \r\n", "trailing blanks stay  "},
      {60, "Subject: lf only\n", "lf only"},
      {60, "Subject: two cr\r\r\n", "two cr"},
      {60, "Subject: lone\rcr\n", "lone\rcr"},
      {1, "Status: RO\r\n", "R"},
      {0, "Subject: anything\n", ""},
  };
  for (const Case& c : cases) {
    // The row with size 1 is the one that holds a Status line.
    StringParseLine matcher(c.size == 1 ? "Status:" : "Subject:", c.size);
    ASSERT_TRUE(matcher.matchLine(c.line)) << c.line;
    EXPECT_EQ(matcher.value(), c.value) << c.line;
  }
}

// The value starts at the line's own spelling of the keyword, blanks included, but the line end is
// still removed.
TEST(ParseLineTest, WholeLineKeepsTheKeyword) {
  StringParseLine matcher("Subject:", 60, ParseLine::kWholeLine);
  ASSERT_TRUE(matcher.matchLine("subject:  Hi\r\n"));
  EXPECT_EQ(matcher.value(), "subject:  Hi");
}

TEST(ParseLineTest, SkipReStepsOverOneReAndClearsWholeLine) {
  struct Case {
    const char* line;
    const char* value;
  } cases[] = {
      {"Subject: Re: Re: hi\n", "Re: hi"},
      {"Subject:re:hi\n", "hi"},
      {"Subject: RE:  \t hi\n", "hi"},
      {"Subject: Rex\n", "Rex"},
      {"Subject: hi Re: there\n", "hi Re: there"},
  };
  for (const Case& c : cases) {
    StringParseLine matcher("Subject:", 60, ParseLine::kSkipRe | ParseLine::kWholeLine);
    // The two options disagree on where the value starts, so the constructor lets kSkipRe win.
    EXPECT_EQ(matcher.flags() & ParseLine::kWholeLine, 0);
    ASSERT_TRUE(matcher.matchLine(c.line)) << c.line;
    EXPECT_EQ(matcher.value(), c.value) << c.line;
  }
}

// kFound is a result and not an option; if it were let through, a new matcher would claim a match.
TEST(ParseLineTest, OnlyTheOptionBitsComeFromTheConstructor) {
  ParseLine matcher("X:", ParseLine::kFound | 0x80);
  EXPECT_FALSE(matcher.found());
  EXPECT_EQ(matcher.flags(), 0);
}

TEST(ParseLineTest, PositionIsLineStartPlusTheValuesDistance) {
  int64_t lineStart = 1000;
  // The matcher refers to lineStart and does not copy it, so the variable must outlive the matcher
  // and be up to date before each matchLine().
  PosParseLine from("From:", lineStart);
  ASSERT_TRUE(from.matchLine("From: someone@example.org\r\n"));
  // "From: " is six characters long: 1000 + 6.
  EXPECT_EQ(from.position(), 1006);

  lineStart = 70000;
  ASSERT_TRUE(from.matchLine("from:\t\t x\n"));
  EXPECT_EQ(from.position(), 70008) << "the line start is read at match time";

  PosParseLine whole("From:", lineStart, ParseLine::kWholeLine);
  ASSERT_TRUE(whole.matchLine("From: x\n"));
  EXPECT_EQ(whole.position(), 70000);

  StringPosParseLine subject("Subject:", 5, lineStart, ParseLine::kSkipRe);
  ASSERT_TRUE(subject.matchLine("Subject: Re: abcdefgh\n"));
  EXPECT_EQ(subject.value(), "abcde");
  // "Subject: Re: " is 13 characters long, so the position is 70000 + 13. The cut to five
  // characters does not affect it.
  EXPECT_EQ(subject.position(), 70013);
}

// No copy is made, so the value is usable only while the line exists unchanged. It also keeps its
// line end.
TEST(ParseLineTest, CharPtrPointsIntoTheCallersLine) {
  std::string line = "Newsgroups: comp.lang.c,misc.test\r\n";
  CharPtrParseLine matcher("Newsgroups:");
  ASSERT_TRUE(matcher.matchLine(line));
  EXPECT_EQ(matcher.value(), "comp.lang.c,misc.test\r\n");
  // Eleven characters of keyword and one blank.
  EXPECT_EQ(matcher.value().data(), line.data() + 12);
}

// Both "#! rnews" and "#!" fit the line. With false the whole list is tried and the later match is
// returned; with true the search ends at the first, so the list order decides.
TEST(ParseLineTest, MatchAllReturnsTheLastOrFirstMatchAndResetAllClears) {
  ParseLine rnews("#! rnews");
  ParseLine hash("#!");
  ParseLine other("From:");
  ParseLineList list{&rnews, &other, &hash};
  EXPECT_EQ(matchAll(list, false, "#! rnews 1234\n"), &hash);
  EXPECT_TRUE(rnews.found());
  EXPECT_TRUE(hash.found());
  EXPECT_FALSE(other.found());
  resetAll(list);
  EXPECT_FALSE(rnews.found());
  EXPECT_FALSE(hash.found());

  EXPECT_EQ(matchAll(list, true, "#! rnews 1234\n"), &rnews);
  EXPECT_FALSE(hash.found()) << "stopped at the first";
  EXPECT_EQ(matchAll(list, false, "Subject: x\n"), nullptr);
  EXPECT_TRUE(rnews.found()) << "a later miss keeps the found bit";
}

// A matcher whose store refuses: the found bit stays clear.
class Refusing : public ParseLine {
 public:
  using ParseLine::ParseLine;
  bool store(std::string_view, std::size_t) override { return false; }
};

// The keyword fits, so the refusal by store() alone decides both results.
TEST(ParseLineTest, RefusedStoreIsNoMatch) {
  Refusing matcher("X:");
  EXPECT_FALSE(matcher.matchLine("X: y"));
  EXPECT_FALSE(matcher.found());
}

}  // namespace
}  // namespace tavik
