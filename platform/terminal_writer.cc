#include "platform/terminal_writer.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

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

bool utf8Locale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    std::string lower;
    for (const char* p = value; *p != '\0'; ++p) {
      if (*p != '-' && *p != '_') lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*p))));
    }
    return lower.find("utf8") != std::string::npos;
  }
  return false;
}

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

namespace {

// Characters no terminal shows as themselves: C1 controls, surrogates and
// the code space past the last character.
bool unshowable(char32_t c) { return (c >= 0x80 && c < 0xA0) || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF; }

const char kUtf8Placeholder[] = "\xef\xbf\xbd";  // U+FFFD

}  // namespace

std::string TerminalWriter::glyph(char32_t c, const ScreenBackend* clusters) const {
  // The PC showed every byte below 20h, and 7Fh, as a symbol.
  if (c < 0x20 || c == 0x7F) return cp437Glyph(static_cast<uint8_t>(c));
  std::u32string characters(1, c);
  if (c >= kClusterBase) {
    characters = clusters != nullptr ? clusters->clusterText(c) : std::u32string();
    if (characters.empty()) return utf8_ ? kUtf8Placeholder : "?";
  }
  std::string text;
  if (utf8_) {
    for (char32_t part : characters) {
      if (unshowable(part) || part < 0x20) return kUtf8Placeholder;
      appendUtf8Char(part, &text);
    }
    return text;
  }
  // The code page has no combining marks: the base stands for the cluster.
  const int byte = cp437FromUnicode(characters[0]);
  return byte < 0 ? "?" : cp437Glyph(static_cast<uint8_t>(byte));
}

void TerminalWriter::update(const Cell* cells, const TerminalCursorState& cursor, std::string* out,
                            const ScreenBackend* clusters) {
  bool hidden = false;
  for (int y = 0; y < rows_; ++y) {
    const Cell* row = cells + static_cast<size_t>(y) * columns_;
    Cell* sentRow = sent_.data() + static_cast<size_t>(y) * columns_;
    for (int x = 0; x < columns_; ++x) {
      // A unit is one cell, or a wide character's two.
      const bool tail = isWideTail(row[x]);
      const bool wide = isWideHead(row[x]) && x + 1 < columns_ && isWideTail(row[x + 1]);
      const int cellsInUnit = wide ? 2 : 1;
      bool changed = !known_ || row[x] != sentRow[x] || (wide && row[x + 1] != sentRow[x + 1]);
      if (!changed) {
        x += cellsInUnit - 1;
        continue;
      }
      if (!hidden && visible_ != 0) {
        *out += "\x1b[?25l";  // no cursor flying over the screen while it changes
        visible_ = 0;
      }
      hidden = true;
      // Fill a short gap on this row by sending its cells again, when they
      // need no attribute change and hold no wide characters.
      if (y == y_ && x_ >= 0 && x > x_ && x - x_ < kShortGap) {
        bool same = true;
        for (int k = x_; k < x; ++k) {
          if (cellAttribute(row[k]) != attribute_ || isWideTail(row[k]) || isWideHead(row[k])) same = false;
        }
        if (same) {
          for (int k = x_; k < x; ++k) *out += glyph(cellCharacter(row[k]), clusters);
          x_ = x;
        }
      }
      moveTo(x, y, out);
      const int attribute = cellAttribute(row[x]);
      if (attribute != attribute_) {
        *out += attributeSequence(static_cast<uint8_t>(attribute), colours_);
        attribute_ = attribute;
      }
      const char32_t c = cellCharacter(row[x]);
      if (tail || (isWideHead(row[x]) && !wide)) {
        *out += ' ';  // half a character whose other half is gone
      } else if (wide) {
        *out += utf8_ ? glyph(c, clusters) : "? ";
      } else {
        *out += glyph(c, clusters);
      }
      for (int k = 0; k < cellsInUnit; ++k) sentRow[x + k] = row[x + k];
      // Without auto-wrap the cursor stays in the last column.
      x_ = x + cellsInUnit < columns_ ? x + cellsInUnit : -1;
      x += cellsInUnit - 1;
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
