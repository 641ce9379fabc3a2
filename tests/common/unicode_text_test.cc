/*
 * Checks UTF-8 decoding and encoding, width in terminal cells, and case folding, with text inside
 * and outside ASCII.
 */
#include "common/unicode_text.h"

#include <gtest/gtest.h>

namespace tavik::testing {
namespace {

TEST(UnicodeText, DecodesAndRefusesMalformedSequences) {
  struct Case {
    std::string text;
    char32_t c;
    std::size_t bytes;
  };
  // A malformed sequence uses up one byte, whatever its length, so a caller can go on at the next
  // byte: the overlong pair gives the replacement character and 1, not 2.
  const Case cases[] = {
      {"a", 'a', 1},
      {"é", 0xE9, 2},
      {"€", 0x20AC, 3},
      {"😀", 0x1F600, 4},
      {"\xc0\xaf", kReplacementChar, 1},          // overlong
      {"\xed\xa0\x80", kReplacementChar, 1},      // surrogate
      {"\xe2\x82", kReplacementChar, 1},          // cut
      {"\xf4\x90\x80\x80", kReplacementChar, 1},  // above U+10FFFF
      {"\x80", kReplacementChar, 1},
  };
  for (const Case& c : cases) {
    std::size_t bytes = 0;
    EXPECT_EQ(decodeUtf8(c.text, 0, &bytes), c.c) << c.text;
    EXPECT_EQ(bytes, c.bytes) << c.text;
  }
  std::string out;
  for (char32_t c : {char32_t{'a'}, char32_t{0xE9}, char32_t{0x20AC}, char32_t{0x1F600}}) appendUtf8(c, &out);
  EXPECT_EQ(out, "aé€😀");
  EXPECT_TRUE(isValidUtf8(out));
  EXPECT_FALSE(isValidUtf8("caf\xe9"));
}

TEST(UnicodeText, CountsCellsAndCutsWithoutSplittingCharacters) {
  EXPECT_EQ(textCells("café €"), 6);
  EXPECT_EQ(textCells("日本"), 4);
  EXPECT_EQ(textCells("😀"), 2);
  EXPECT_EQ(textCells("e\u0301"), 1);  // combining acute
  // The second character would end at cell 4, past the limit of 3, so it is left out whole. A
  // combining mark takes no cell and stays with its letter.
  EXPECT_EQ(cutToCells("日本語", 3), "日");
  EXPECT_EQ(cutToCells("e\u0301x", 1), "e\u0301");
  EXPECT_EQ(cutToCells("café", 3), "caf");
  EXPECT_EQ(cutToCells("café", 10), "café");
  EXPECT_EQ(cutToCells("abc", 0), "");
}

TEST(UnicodeText, FoldsCaseBeyondAscii) {
  EXPECT_EQ(foldText("CAFÉ"), "café");
  EXPECT_EQ(foldText("ÄÖÜ ΣΊΣΥΦΟΣ ПРИВЕТ"), "äöü σίσυφοσ привет");
  EXPECT_EQ(foldText("日本 123"), "日本 123");
  // Folding changes case only; the accent stays.
  EXPECT_NE(foldText("Á"), "a");
}

}  // namespace
}  // namespace tavik::testing
