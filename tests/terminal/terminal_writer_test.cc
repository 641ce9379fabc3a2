/*
 * Checks the exact strings a terminal writer produces for a grid of cells, so escape sequences,
 * their order and whatever is left out are all fixed. The writer remembers what it sent last; the
 * fixture tests therefore make one update first, then change cells or the cursor and compare the
 * second. The later tests cover Unicode cells, the locale check, the mapping of attributes and the
 * code page 437 glyph table.
 */
#include "platform/terminal_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal_glyphs.h"
#include "platform/terminal_memory.h"

namespace tavik {
namespace {

// A cell holding the code page 437 character of byte c.
Cell cell(char c, uint8_t attribute) { return makeCell(cp437ToUnicode(static_cast<uint8_t>(c)), attribute); }

// A screen of 4 by 2 blanks, kept row by row: the cell at x, y is cells_[y * 4 + x]. The size
// given to reset has to match cells_, because update gets just a pointer to the first cell.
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
  std::vector<Cell> cells_;
  TerminalCursorState cursor_;
};

// Even blanks go out the first time, since nothing has been sent yet. The second row needs a move
// but no colours, as the attribute has not changed.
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

// Sending the two unchanged blanks between a and b costs two bytes; a move to 1;4 would cost six.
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
  // Position and visibility stay as they were, so the new shape is the whole output.
  cursor_.block = false;
  EXPECT_EQ(update(), "\x1b[4 q");
}

TEST_F(TerminalWriterTest, ControlBytesShowTheirPcGlyphs) {
  update();
  cells_[0] = cell('\xc9', 0x07);  // double top-left corner
  cells_[1] = cell('\x1a', 0x07);
  cells_[2] = cell('\xfb', 0x07);
  cells_[3] = cell('\0', 0x07);  // a blank, as before: nothing to send
  EXPECT_EQ(update(), "\x1b[1;1H\xe2\x95\x94\xe2\x86\x92\xe2\x88\x9a");
}

// Unicode cells on a UTF-8 terminal and on one that only has the PC's
// glyphs, a row of six cells.
struct UnicodeCase {
  const char* name;
  std::vector<Cell> row;
  bool utf8;
  const char* sent;
};

TEST(TerminalWriterUnicode, SendsCharactersWideOnesOnceAndPlaceholders) {
  const uint8_t a = 0x07;
  const Cell blank = makeCell(' ', a);
  const UnicodeCase cases[] = {
      {"UTF-8 text", {makeCell(0xE9, a), makeCell(0x20AC, a), blank, blank, blank, blank}, true, "é€    "},
      {"wide character once for two cells",
       {makeWideHead(0x65E5, a), makeWideTail(a), makeCell('x', a), blank, blank, blank}, true, "日x   "},
      {"second half alone is a blank", {makeWideTail(a), makeCell('|', a), blank, blank, blank, blank}, true,
       " |    "},
      {"first half alone is a blank", {makeWideHead(0x65E5, a), makeCell('|', a), blank, blank, blank, blank},
       true, " |    "},
      {"wide at the last column is a blank",
       {blank, blank, blank, blank, blank, makeWideHead(0x65E5, a)}, true, "      "},
      {"C1 control shows the placeholder", {makeCell(0x85, a), blank, blank, blank, blank, blank}, true,
       "\xef\xbf\xbd     "},
      {"PC glyphs elsewhere", {makeCell(0xE9, a), makeCell(0x2554, a), blank, blank, blank, blank}, false,
       "é╔    "},
      {"no glyph: a question mark", {makeCell(0x20AC, a), blank, blank, blank, blank, blank}, false, "?     "},
      {"wide without UTF-8", {makeWideHead(0x65E5, a), makeWideTail(a), blank, blank, blank, blank}, false,
       "?     "},
  };
  for (const UnicodeCase& c : cases) {
    // A new writer for each case has sent nothing yet, so the full row goes out. The expected text
    // fills six columns: 日 takes two of them, which is why only four characters follow it.
    TerminalWriter writer(TerminalColours::k16, false, c.utf8);
    writer.reset(6, 1);
    std::string out;
    writer.update(c.row.data(), TerminalCursorState(), &out);
    EXPECT_EQ(out, std::string("\x1b[?25l\x1b[1;1H\x1b[0;37;40m") + c.sent) << c.name;
  }
}

TEST(TerminalWriterUnicode, ClustersAndChangedHalvesOfWideCharacters) {
  MemoryTerminal term(4, 1);
  term.open();
  const char32_t accented = term.cluster(U"e\u0301");
  Cell* cells = term.cells();
  cells[0] = makeCell(accented, 0x07);
  cells[1] = makeWideHead(0x4E2D, 0x07);
  cells[2] = makeWideTail(0x07);
  TerminalWriter writer(TerminalColours::k16, false, true);
  writer.reset(4, 1);
  std::string out;
  // The first cell holds a single value standing for e plus U+0301. The terminal that handed out
  // this value is passed along so that its text can be found.
  writer.update(cells, TerminalCursorState(), &out, &term);
  EXPECT_EQ(out, "\x1b[?25l\x1b[1;1H\x1b[0;37;40me\u0301中 ");
  // A changed second half sends the whole character again.
  cells[2] = makeWideTail(0x1F);
  out.clear();
  // Output starts at the first half, in column 2, and has no colour sequence: the character keeps
  // the first half's 0x07, whatever the second half says.
  writer.update(cells, TerminalCursorState(), &out, &term);
  EXPECT_EQ(out, "\x1b[1;2H中");
}

// LC_ALL decides before LC_CTYPE, and LC_CTYPE before LANG: C in LC_ALL beats en_US.UTF-8 in
// LC_CTYPE, while C.utf8 in LC_CTYPE beats C in LANG.
TEST(TerminalWriterUnicode, LocaleDecidesUtf8) {
  struct Case {
    const char* all;
    const char* ctype;
    const char* lang;
    bool utf8;
  };
  const Case cases[] = {
      {nullptr, nullptr, "en_US.UTF-8", true}, {nullptr, "C.utf8", "C", true},
      {"C", "en_US.UTF-8", nullptr, false},    {nullptr, nullptr, "de_DE.ISO-8859-1", false},
      {nullptr, nullptr, nullptr, false},      {"", "", "sv_SE.utf-8", true},
  };
  // A null value removes the variable, so nothing from the environment or the previous case takes
  // part.
  auto set = [](const char* name, const char* value) {
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  };
  for (const Case& c : cases) {
    set("LC_ALL", c.all);
    set("LC_CTYPE", c.ctype);
    set("LANG", c.lang);
    EXPECT_EQ(utf8Locale(), c.utf8) << (c.lang ? c.lang : "-");
  }
  unsetenv("LC_ALL");
  unsetenv("LC_CTYPE");
  unsetenv("LANG");
}

struct AttributeCase {
  uint8_t attribute;
  TerminalColours colours;
  const char* sequence;
};

// The low three bits are the foreground, bit 3 its brightness, bits 4 to 6 the background. Red and
// blue trade places in the colour number: 0x4e is 14 on 4 and becomes 93 and 41. The leading 0
// resets what the previous sequence set.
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
    // A lead byte below 0xe0 means two bytes, otherwise three. For e2 88 9a the sum is 0x2000 +
    // 0x200 + 0x1a = 0x221a. Getting b back for the whole upper half also shows that no two of
    // these bytes share a glyph.
    uint32_t cp = s[0] < 0xe0 ? ((s[0] & 0x1f) << 6) | (s[1] & 0x3f)
                              : ((s[0] & 0x0f) << 12) | ((s[1] & 0x3f) << 6) | (s[2] & 0x3f);
    EXPECT_EQ(cp437FromUnicode(cp), b);
  }
}

}  // namespace
}  // namespace tavik
