/*
 * Checks drawing, scrolling and the cursor by reading cells and cursor state back from the
 * terminal, and the opening and closing of the display. Screen objects share one display, which
 * stays open until the last of them goes.
 */
#include "ui/screen.h"

#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace tavik {
namespace {

using ScreenTest = UiTest;

TEST_F(ScreenTest, OpensClearedInAttributeSevenWithTheCursorHidden) {
  EXPECT_TRUE(term.isOpen());
  EXPECT_EQ(screen->bounds, Rectangle(0, 0, 79, 24));
  EXPECT_EQ(term.attribute(40, 12), 0x07);
  EXPECT_EQ(term.character(40, 12), ' ');
  EXPECT_FALSE(term.cursorVisible());
}

TEST_F(ScreenTest, PutTextClipsAtTheRightEdge) {
  // Column 79 is the last one, so only the first letter fits.
  screen->putText("abc", -1, 0x1f, 79, 0);
  EXPECT_EQ(row(0, 78), " a");
  EXPECT_EQ(term.attribute(79, 0), 0x1f);
  screen->putText("abc", -1, 0x1f, 80, 1);
  EXPECT_EQ(row(1, 0, 3), "   ");
  screen->putText("", -1, 0x1f, 0, 2);
  EXPECT_EQ(term.attribute(0, 2), 0x07);
  // Every byte is a glyph, none is a control.
  screen->putText("\n\x01", 2, 0x07, 0, 3);
  EXPECT_EQ(term.character(0, 3), '\n');
}

TEST_F(ScreenTest, FillIgnoresRectanglesOffTheScreen) {
  // A rectangle reaching past column 79 is dropped whole, not clipped, so even column 75 stays
  // blank.
  screen->fill(Rectangle(70, 20, 85, 24), 0x4f, 'x');
  EXPECT_EQ(term.character(75, 22), ' ');
  screen->fill(Rectangle(1, 1, 2, 2), 0x4f, 'x');
  EXPECT_EQ(row(1, 0, 4), " xx ");
}

TEST_F(ScreenTest, ScrollAreaMovesLinesAndBlanksTheRest) {
  for (int y = 0; y < 4; ++y) screen->putText("0123", -1, 0x07, 0, y);
  screen->putText("a", -1, 0x07, 0, 0);
  screen->putText("b", -1, 0x07, 0, 1);
  screen->putText("c", -1, 0x07, 0, 2);
  // Only columns 0 and 1 of rows 0 to 2 move, which is why "23" stays in place. A positive count
  // moves lines up and a negative one down: -2 carries the b from row 0 to row 2.
  screen->scrollArea(Rectangle(0, 0, 1, 2), 1, 0x30);
  EXPECT_EQ(row(0, 0, 4), "b123");
  EXPECT_EQ(row(1, 0, 4), "c123");
  EXPECT_EQ(row(2, 0, 4), "  23");
  EXPECT_EQ(term.attribute(0, 2), 0x30);
  screen->scrollArea(Rectangle(0, 0, 1, 2), -2, 0x07);
  EXPECT_EQ(row(2, 0, 4), "b123");
  EXPECT_EQ(row(0, 0, 4), "  23");
}

TEST_F(ScreenTest, CursorShapes) {
  screen->showCursor(false);
  EXPECT_EQ(screen->cursorStart, 7);
  EXPECT_EQ(screen->cursorEnd, 7);
  EXPECT_TRUE(term.cursorVisible());
  EXPECT_FALSE(term.cursorBlock());
  screen->showCursor(true);
  EXPECT_EQ(screen->cursorStart, 0);
  EXPECT_TRUE(term.cursorBlock());
  // Column 90 is off the screen, so cursorCol stays at 0.
  screen->setCursor(Point(90, 3));
  EXPECT_EQ(screen->cursorCol, 0);
  screen->setCursor(Point(5, 3));
  EXPECT_EQ(term.cursorX(), 5);
}

TEST_F(ScreenTest, SecondScreenNeitherClearsNorCloses) {
  screen->putText("keep", -1, 0x07, 0, 0);
  {
    Screen second;
    EXPECT_EQ(row(0, 0, 4), "keep");
  }
  EXPECT_TRUE(term.isOpen());
  EXPECT_EQ(term.opens(), 1);
}

TEST_F(ScreenTest, LastScreenGivesTheDisplayBackWithTheCursorShown) {
  // The fixture's screen goes away with the application, so the checks below ask only the
  // terminal.
  app.reset();
  EXPECT_FALSE(term.isOpen());
  EXPECT_TRUE(term.cursorVisible());
  EXPECT_EQ(term.cursorY(), 24);
  EXPECT_EQ(term.cursorX(), 0);
}

class MonochromeScreenTest : public UiTest {
 protected:
  MonochromeScreenTest() : UiTest(80, 25, false) {}
};

TEST_F(MonochromeScreenTest, UnderlineCoversScanLinesElevenAndTwelve) {
  screen->showCursor(false);
  EXPECT_EQ(screen->cursorStart, 11);
  EXPECT_EQ(screen->cursorEnd, 12);
}

}  // namespace
}  // namespace tavik
