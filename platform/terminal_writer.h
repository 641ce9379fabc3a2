#ifndef TAVIK_PLATFORM_TERMINAL_WRITER_H_
#define TAVIK_PLATFORM_TERMINAL_WRITER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace tavik {

enum class TerminalColours { kMonochrome, k8, k16 };

struct TerminalCursorState {
  int x = 0;
  int y = 0;
  bool visible = false;
  bool block = false;
};

// The one writer of terminal output: it keeps what it last sent and turns a
// new set of cells (character low byte, PC attribute high byte) into the
// fewest bytes it knows that make the terminal show them.
class TerminalWriter {
 public:
  TerminalWriter(TerminalColours colours, bool cursorShapes)
      : colours_(colours), cursorShapes_(cursorShapes) {}

  // The terminal's contents are unknown (just opened, resumed, resized): the
  // next `update` sends every cell.
  void reset(int columns, int rows);

  // Appends to `out` what makes the terminal show `cells` (columns * rows as
  // given to `reset`) and the cursor.
  void update(const uint16_t* cells, const TerminalCursorState& cursor, std::string* out);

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
  int columns_ = 0;
  int rows_ = 0;
  std::vector<uint16_t> sent_;
  bool known_ = false;
  int attribute_ = -1;  // -1: unknown
  int x_ = -1;          // where the terminal's cursor is, -1: unknown
  int y_ = -1;
  int visible_ = -1;    // -1: unknown
  int block_ = -1;
};

}  // namespace tavik

#endif  // TAVIK_PLATFORM_TERMINAL_WRITER_H_
