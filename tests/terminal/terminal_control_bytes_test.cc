// Whatever bytes the reader puts on the screen (article text, subjects,
// names from any file), the terminal receives only the writer's own
// sequences and printable UTF-8: no byte of the screen reaches it raw.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal_glyphs.h"
#include "platform/terminal_writer.h"

namespace tavik {
namespace {

// The output with the writer's CSI sequences (ESC "[", parameters, one
// final letter) taken out; empty *problem when what is left is printable.
std::string textOutsideSequences(const std::string& out, std::string* problem) {
  std::string text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] != '\x1b') {
      text += out[i];
      continue;
    }
    if (i + 1 >= out.size() || out[i + 1] != '[') {
      *problem = "an escape that opens no CSI sequence";
      return text;
    }
    i += 2;
    while (i < out.size() && ((out[i] >= '0' && out[i] <= '9') || out[i] == ';' ||
                              out[i] == '?' || out[i] == ' ')) {
      ++i;
    }
    if (i >= out.size() || !((out[i] >= 'A' && out[i] <= 'Z') || (out[i] >= 'a' && out[i] <= 'z'))) {
      *problem = "an unfinished CSI sequence";
      return text;
    }
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (byte < 0x20 || byte == 0x7f) *problem = "control byte " + std::to_string(byte);
    if (byte == 0xc2 && next >= 0x80 && next < 0xa0) *problem = "a C1 control in UTF-8";
    if (byte >= 0x80 && byte < 0xc2 && (i == 0 || static_cast<unsigned char>(text[i - 1]) < 0x80)) {
      *problem = "a raw byte " + std::to_string(byte) + " outside a UTF-8 sequence";
    }
  }
  return text;
}

TEST(TerminalControlBytes, EveryByteOfTheScreenReachesTheTerminalAsAGlyph) {
  for (bool utf8 : {true, false}) {
    for (TerminalColours colours : {TerminalColours::k16, TerminalColours::k8, TerminalColours::kMonochrome}) {
      // 512 cells: the first 256 code points as they are (C0 and C1
      // controls among them) and every byte as its code page 437 glyph, in
      // changing attributes.
      TerminalWriter writer(colours, true, utf8);
      writer.reset(32, 16);
      std::vector<Cell> cells(512);
      for (int byte = 0; byte < 256; ++byte) {
        const uint8_t attribute = static_cast<uint8_t>((byte * 7) & 0xff);
        cells[byte] = makeCell(static_cast<char32_t>(byte), attribute);
        cells[256 + byte] = makeCell(cp437ToUnicode(static_cast<uint8_t>(byte)), attribute);
      }
      TerminalCursorState cursor;
      cursor.visible = true;
      std::string out;
      writer.update(cells.data(), cursor, &out);
      std::string problem;
      std::string text = textOutsideSequences(out, &problem);
      EXPECT_EQ(problem, "") << static_cast<int>(colours) << " utf8 " << utf8;
      EXPECT_GE(text.size(), 512u);
    }
  }
}

}  // namespace
}  // namespace tavik
