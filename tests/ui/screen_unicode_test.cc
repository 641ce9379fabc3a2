// The screen's cells hold Unicode characters: UTF-8 text, the framework's
// code page 437 symbols, wide characters in two cells, combining marks with
// their base, and clipping that never leaves half a wide character.

#include <gtest/gtest.h>

#include "ui/screen.h"
#include "ui_fixture.h"

namespace tavik {
namespace {

using ScreenUnicodeTest = UiTest;

TEST_F(ScreenUnicodeTest, TextIsUtf8AndOtherBytesAreCodePageSymbols) {
  screen->putText("café €", -1, 0x07, 0, 0);
  EXPECT_EQ(term.utf8Text(0, 0, 7), "café € ");
  EXPECT_EQ(screen->glyphAt(3, 0), U'é');
  // Bytes that are no UTF-8: the framework's symbols.
  screen->putText("\xFB \xC9 \x10", -1, 0x07, 0, 1);
  EXPECT_EQ(term.utf8Text(1, 0, 5), "√ ╔ ►");
  EXPECT_EQ(row(1, 0, 5), "\xFB \xC9 \x10");
  screen->fill(Rectangle(0, 2, 1, 2), 0x07, 0xDB);
  EXPECT_EQ(term.utf8Text(2, 0, 2), "██");
}

TEST_F(ScreenUnicodeTest, WideCharactersTakeTwoCellsAndMarksStayWithTheirBase) {
  screen->putText("日本x e\xCC\x81!", -1, 0x1f, 0, 0);
  EXPECT_EQ(term.utf8Text(0, 0, 8), "日本x e\u0301!");
  EXPECT_EQ(screen->glyphAt(0, 0), U'日');
  EXPECT_EQ(screen->glyphAt(2, 0), U'本');
  EXPECT_EQ(screen->glyphAt(4, 0), U'x');
  EXPECT_EQ(screen->glyphAt(6, 0), U'e');  // the base of e + acute
  EXPECT_EQ(screen->glyphAt(7, 0), U'!');
  EXPECT_EQ(term.character(1, 0), ' ');
}

TEST_F(ScreenUnicodeTest, ClippingNeverSplitsAWideCharacter) {
  // The text starts at column 10; only columns 11 to 14 are written.
  screen->putTextClipped("日本語", -1, 0x07, 10, 0, 11, 14);
  EXPECT_EQ(term.utf8Text(0, 10, 6), "  本  ");
  // At the screen's right edge.
  screen->putText("ab日", -1, 0x07, 77, 1);
  EXPECT_EQ(term.utf8Text(1, 77, 3), "ab ");
}

TEST_F(ScreenUnicodeTest, OverwritingHalfAWideCharacterBlanksTheOtherHalf) {
  screen->putText("日本", -1, 0x07, 0, 0);
  screen->putText("|", -1, 0x07, 1, 0);  // the second cell of 日
  EXPECT_EQ(term.utf8Text(0, 0, 4), " |本");
  screen->fill(Rectangle(2, 0, 2, 0), 0x07, 0xB3);  // the first cell of 本
  EXPECT_EQ(term.utf8Text(0, 0, 4), " |│ ");
  // Scrolling a column range that cuts wide characters.
  screen->putText("語語", -1, 0x07, 0, 2);
  screen->putText("xx", -1, 0x07, 0, 3);
  screen->scrollArea(Rectangle(1, 2, 2, 3), 1, 0x07);
  EXPECT_EQ(term.utf8Text(2, 0, 4), " x  ");
}

}  // namespace
}  // namespace tavik
