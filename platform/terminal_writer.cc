#include "platform/terminal_writer.h"

#include <cstdio>

#include "platform/terminal_glyphs.h"

namespace tavik {

namespace {

// PC colour order is blue in bit 0 and red in bit 2; ANSI has them the other
// way round.
int ansiColour(int pc) { return (pc & 2) | ((pc & 1) << 2) | ((pc & 4) >> 2); }

// Unchanged cells shorter than this between two changes are sent again
// rather than jumped over: a cursor move costs about as much.
constexpr int kShortGap = 4;

}  // namespace

std::string TerminalWriter::attributeSequence(uint8_t attribute, TerminalColours colours) {
  int fg = attribute & 0x0f;
  int bg = (attribute >> 4) & 0x07;
  std::string s = "\x1b[0";
  char buf[16];
  switch (colours) {
    case TerminalColours::kMonochrome:
      // The monochrome adapter: intensity, reverse video and underline.
      if (fg & 8) s += ";1";
      if (bg != 0) s += ";7";
      if (bg == 0 && (fg & 7) == 1) s += ";4";
      break;
    case TerminalColours::k8:
      if (fg & 8) s += ";1";
      std::snprintf(buf, sizeof buf, ";%d;%d", 30 + ansiColour(fg & 7), 40 + ansiColour(bg));
      s += buf;
      break;
    case TerminalColours::k16:
      std::snprintf(buf, sizeof buf, ";%d;%d", ((fg & 8) ? 90 : 30) + ansiColour(fg & 7),
                    40 + ansiColour(bg));
      s += buf;
      break;
  }
  s += 'm';
  return s;
}

std::string TerminalWriter::enterSequence() {
  // Alternate screen, no auto-wrap (so the last cell never scrolls), cursor
  // hidden until the UI shows it.
  return "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
}

std::string TerminalWriter::leaveSequence(bool cursorShapes) {
  std::string s = mouseOffSequence();
  s += "\x1b[0m";
  if (cursorShapes) s += "\x1b[0 q";
  s += "\x1b[?25h\x1b[?7h\x1b[?1049l";
  return s;
}

std::string TerminalWriter::mouseOnSequence() { return "\x1b[?1000h\x1b[?1002h\x1b[?1006h"; }

std::string TerminalWriter::mouseOffSequence() { return "\x1b[?1006l\x1b[?1002l\x1b[?1000l"; }

void TerminalWriter::reset(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  sent_.assign(static_cast<size_t>(columns) * rows, 0);
  known_ = false;
  attribute_ = -1;
  x_ = y_ = -1;
  visible_ = -1;
  block_ = -1;
}

void TerminalWriter::moveTo(int x, int y, std::string* out) {
  if (x == x_ && y == y_) return;
  char buf[32];
  std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", y + 1, x + 1);
  *out += buf;
  x_ = x;
  y_ = y;
}

void TerminalWriter::update(const uint16_t* cells, const TerminalCursorState& cursor,
                            std::string* out) {
  bool hidden = false;
  for (int y = 0; y < rows_; ++y) {
    const uint16_t* row = cells + static_cast<size_t>(y) * columns_;
    uint16_t* sentRow = sent_.data() + static_cast<size_t>(y) * columns_;
    for (int x = 0; x < columns_; ++x) {
      if (known_ && row[x] == sentRow[x]) continue;
      if (!hidden && visible_ != 0) {
        *out += "\x1b[?25l";  // no cursor flying over the screen while it changes
        visible_ = 0;
      }
      hidden = true;
      // Fill a short gap on this row by sending its cells again, when they
      // need no attribute change.
      if (y == y_ && x_ >= 0 && x > x_ && x - x_ < kShortGap) {
        bool same = true;
        for (int k = x_; k < x; ++k) {
          if ((row[k] >> 8) != attribute_) same = false;
        }
        if (same) {
          for (int k = x_; k < x; ++k) *out += cp437Glyph(static_cast<uint8_t>(row[k]));
          x_ = x;
        }
      }
      moveTo(x, y, out);
      int attribute = row[x] >> 8;
      if (attribute != attribute_) {
        *out += attributeSequence(static_cast<uint8_t>(attribute), colours_);
        attribute_ = attribute;
      }
      *out += cp437Glyph(static_cast<uint8_t>(row[x]));
      sentRow[x] = row[x];
      // Without auto-wrap the cursor stays in the last column.
      x_ = x + 1 < columns_ ? x + 1 : -1;
    }
  }
  known_ = true;
  if (cursor.visible) {
    if (cursorShapes_ && block_ != static_cast<int>(cursor.block)) {
      *out += cursor.block ? "\x1b[2 q" : "\x1b[4 q";
      block_ = cursor.block;
    }
    if (cursor.x >= 0 && cursor.x < columns_ && cursor.y >= 0 && cursor.y < rows_)
      moveTo(cursor.x, cursor.y, out);
    if (visible_ != 1) {
      *out += "\x1b[?25h";
      visible_ = 1;
    }
  } else if (visible_ != 0) {
    *out += "\x1b[?25l";
    visible_ = 0;
  }
}

}  // namespace tavik
