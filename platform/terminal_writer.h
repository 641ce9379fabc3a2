#ifndef TAVIK_PLATFORM_TERMINAL_WRITER_H_
#define TAVIK_PLATFORM_TERMINAL_WRITER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal_device.h"

namespace tavik {

enum class TerminalColours { kMonochrome, k8, k16 };

struct TerminalCursorState {
  int x = 0;
  int y = 0;
  bool visible = false;
  bool block = false;
};

// The one writer of terminal output: it keeps what it last sent and turns a
// new set of cells into the fewest bytes it knows that make the terminal
// show them. On a UTF-8 terminal every character is sent as it is (control
// characters as their PC glyphs); elsewhere characters are sent as code page
// 437 glyphs, and one the code page lacks as "?". A wide character is sent
// once for its two cells; a half without its other half is a blank, so a
// frame drawn over half a wide character stays straight.
class TerminalWriter {
 public:
  TerminalWriter(TerminalColours colours, bool cursorShapes, bool utf8 = true)
      : colours_(colours), cursorShapes_(cursorShapes), utf8_(utf8) {}

  // The terminal's contents are unknown (just opened, resumed, resized): the
  // next `update` sends every cell.
  void reset(int columns, int rows);

  // Appends to `out` what makes the terminal show `cells` (columns * rows as
  // given to `reset`) and the cursor. Cluster codes are looked up in
  // `clusters` (none: shown as a placeholder).
  void update(const Cell* cells, const TerminalCursorState& cursor, std::string* out,
              const ScreenBackend* clusters = nullptr);

  // What shows one character: its UTF-8 text, a PC glyph or the placeholder.
  std::string glyph(char32_t character, const ScreenBackend* clusters) const;

  // The SGR sequence selecting a PC attribute. Foreground bits 0-3 and
  // background bits 4-6; blink is not shown.
  static std::string attributeSequence(uint8_t attribute, TerminalColours colours);

  // What `open` and `close` of the terminal send around the writer's work.
  static std::string enterSequence();
  static std::string leaveSequence(bool cursorShapes);
  static std::string mouseOnSequence();
  static std::string mouseOffSequence();

 private:
  void moveTo(int x, int y, std::string* out);

  TerminalColours colours_;
  bool cursorShapes_;
  bool utf8_;
  int columns_ = 0;
  int rows_ = 0;
  std::vector<Cell> sent_;
  bool known_ = false;
  int attribute_ = -1;  // -1: unknown
  int x_ = -1;          // where the terminal's cursor is, -1: unknown
  int y_ = -1;
  int visible_ = -1;    // -1: unknown
  int block_ = -1;
};

// Whether the user's character type (LC_ALL, else LC_CTYPE, else LANG) is
// UTF-8; only that part of the locale counts.
bool utf8Locale();

}  // namespace tavik

#endif  // TAVIK_PLATFORM_TERMINAL_WRITER_H_
