#include "platform/terminal_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal_glyphs.h"

namespace tavik {
namespace {

uint16_t cell(char c, uint8_t attribute) {
  return static_cast<uint16_t>(static_cast<uint8_t>(c) | (attribute << 8));
}

class TerminalWriterTest : public testing::Test {
 protected:
  TerminalWriterTest() : writer_(TerminalColours::k16, true), cells_(4 * 2, cell(' ', 0x07)) {
    writer_.reset(4, 2);
  }

  std::string update() {
    std::string out;
    writer_.update(cells_.data(), cursor_, &out);
    return out;
  }

  TerminalWriter writer_;
  std::vector<uint16_t> cells_;
  TerminalCursorState cursor_;
};

TEST_F(TerminalWriterTest, FirstUpdateSendsEveryCellThenNothingUnchanged) {
  std::string first = update();
  EXPECT_EQ(first,
            "\x1b[?25l\x1b[1;1H\x1b[0;37;40m    "
            "\x1b[2;1H    ");
  EXPECT_EQ(update(), "");
}

TEST_F(TerminalWriterTest, SendsOnlyChangedCells) {
  update();
  cells_[1 * 4 + 2] = cell('x', 0x1f);
  EXPECT_EQ(update(), "\x1b[2;3H\x1b[0;97;44mx");
}

TEST_F(TerminalWriterTest, ShortGapIsSentAgainInsteadOfMoving) {
  update();
  cells_[0] = cell('a', 0x07);
  cells_[3] = cell('b', 0x07);
  EXPECT_EQ(update(), "\x1b[1;1Ha  b");
}

TEST_F(TerminalWriterTest, CursorIsShownWhereAskedWithItsShape) {
  update();
  cursor_.visible = true;
  cursor_.x = 2;
  cursor_.y = 1;
  cursor_.block = true;
  EXPECT_EQ(update(), "\x1b[2 q\x1b[2;3H\x1b[?25h");
  cursor_.block = false;
  EXPECT_EQ(update(), "\x1b[4 q");
}

TEST_F(TerminalWriterTest, ControlBytesShowTheirPcGlyphs) {
  update();
  cells_[0] = cell('\xc9', 0x07);  // double top-left corner
  cells_[1] = cell('\x1a', 0x07);
  cells_[2] = cell('\xfb', 0x07);
  cells_[3] = cell('\0', 0x07);
  EXPECT_EQ(update(), "\x1b[1;1H\xe2\x95\x94\xe2\x86\x92\xe2\x88\x9a ");
}

struct AttributeCase {
  uint8_t attribute;
  TerminalColours colours;
  const char* sequence;
};

TEST(TerminalAttributeTest, PcAttributesMapToAnsi) {
  const AttributeCase cases[] = {
      {0x07, TerminalColours::k16, "\x1b[0;37;40m"},
      {0x1f, TerminalColours::k16, "\x1b[0;97;44m"},  // PC blue is ANSI 4
      {0x4e, TerminalColours::k16, "\x1b[0;93;41m"},  // yellow on red
      {0x3e, TerminalColours::k16, "\x1b[0;93;46m"},
      {0x9f, TerminalColours::k16, "\x1b[0;97;44m"},  // blink is not shown
      {0x1f, TerminalColours::k8, "\x1b[0;1;37;44m"},  // bright is bold on 8 colours
      {0x70, TerminalColours::kMonochrome, "\x1b[0;7m"},
      {0x0f, TerminalColours::kMonochrome, "\x1b[0;1m"},
      {0x78, TerminalColours::kMonochrome, "\x1b[0;1;7m"},
      {0x01, TerminalColours::kMonochrome, "\x1b[0;4m"},
  };
  for (const AttributeCase& c : cases) {
    EXPECT_EQ(TerminalWriter::attributeSequence(c.attribute, c.colours), c.sequence)
        << std::hex << int(c.attribute);
  }
}

TEST(TerminalGlyphTest, SpecialBytesAndRoundTrip) {
  EXPECT_STREQ(cp437Glyph(0xfb), "\xe2\x88\x9a");  // √
  EXPECT_STREQ(cp437Glyph(0x1a), "\xe2\x86\x92");  // →
  EXPECT_STREQ(cp437Glyph(0x19), "\xe2\x86\x93");  // ↓
  EXPECT_STREQ(cp437Glyph(0x0a), "\xe2\x97\x99");  // ◙
  EXPECT_STREQ(cp437Glyph(0x07), "\xe2\x80\xa2");  // •
  EXPECT_STREQ(cp437Glyph(0x00), " ");
  EXPECT_STREQ(cp437Glyph('A'), "A");
  for (int b = 0x80; b < 0x100; ++b) {
    // Decode the glyph's UTF-8 and map it back.
    const unsigned char* s = reinterpret_cast<const unsigned char*>(cp437Glyph(b));
    uint32_t cp = s[0] < 0xe0 ? ((s[0] & 0x1f) << 6) | (s[1] & 0x3f)
                              : ((s[0] & 0x0f) << 12) | ((s[1] & 0x3f) << 6) | (s[2] & 0x3f);
    EXPECT_EQ(cp437FromUnicode(cp), b);
  }
}

}  // namespace
}  // namespace tavik
