#ifndef TAVIK_PLATFORM_TERMINAL_DEVICE_H_
#define TAVIK_PLATFORM_TERMINAL_DEVICE_H_

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/terminal_input_parser.h"

namespace tavik {

// One screen cell: a Unicode character and a PC attribute byte. A wide
// character (CJK, emoji) takes two cells, the first marked kWideHead and the
// second kWideTail; a
// character with combining marks is a cluster, its code kClusterBase + the
// index the backend gave it.
using Cell = uint32_t;
inline constexpr Cell kCharMask = 0x1FFFFF;
inline constexpr Cell kWideTail = 0x200000;
inline constexpr Cell kWideHead = 0x400000;
inline constexpr char32_t kClusterBase = 0x110000;
inline constexpr Cell makeCell(char32_t character, uint8_t attribute) {
  return (static_cast<Cell>(character) & kCharMask) | (static_cast<Cell>(attribute) << 24);
}
inline constexpr Cell makeWideHead(char32_t character, uint8_t attribute) {
  return makeCell(character, attribute) | kWideHead;
}
inline constexpr Cell makeWideTail(uint8_t attribute) { return kWideTail | (static_cast<Cell>(attribute) << 24); }
inline constexpr char32_t cellCharacter(Cell cell) { return static_cast<char32_t>(cell & kCharMask); }
inline constexpr uint8_t cellAttribute(Cell cell) { return static_cast<uint8_t>(cell >> 24); }
inline constexpr bool isWideTail(Cell cell) { return (cell & kWideTail) != 0; }
inline constexpr bool isWideHead(Cell cell) { return (cell & kWideHead) != 0; }

// The seam between the text UI and the display. The UI writes character and
// attribute cells into `cells`, as it wrote the PC's video memory; `flush`
// makes the display show them, and is called when the program is about to
// wait for input. Two implementations: TerminalBackend (a real terminal) and
// MemoryTerminal (tests).
class ScreenBackend {
 public:
  virtual ~ScreenBackend() = default;

  // Whether `open` can find a display (asked before the UI is built, so
  // that a program without a terminal can say so and end).
  virtual bool available() { return true; }
  // Takes the display and sizes `cells` to it. False when there is no
  // display to take.
  virtual bool open() = 0;
  // Gives the display back in the state it had before `open`.
  virtual void close() = 0;
  virtual void flush() = 0;
  // Asks whether the display changed its size (or may have lost what it
  // showed) since it was opened or last asked. True when the UI must paint
  // everything again: `cells` then has the new size and is blank.
  virtual bool updateSize() { return false; }

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  // False on a display without colours (the UI then uses monochrome sets).
  bool colour() const { return colour_; }

  // columns() * rows() cells, row by row. Valid until the next `open`.
  Cell* cells() { return cells_.data(); }
  const Cell* cells() const { return cells_.data(); }
  Cell cell(int x, int y) const { return cells_[static_cast<size_t>(y) * columns_ + x]; }

  // The code of a base character with its combining marks, and back (an
  // empty text for a code that is none). Codes stay valid while the backend
  // lives.
  char32_t cluster(const std::u32string& characters);
  const std::u32string& clusterText(char32_t code) const;

  void setCursor(int x, int y) {
    cursorX_ = x;
    cursorY_ = y;
  }
  void setCursorVisible(bool visible) { cursorVisible_ = visible; }
  void setCursorBlock(bool block) { cursorBlock_ = block; }
  int cursorX() const { return cursorX_; }
  int cursorY() const { return cursorY_; }
  bool cursorVisible() const { return cursorVisible_; }
  bool cursorBlock() const { return cursorBlock_; }

 protected:
  void setGeometry(int columns, int rows, bool colour);

 private:
  std::vector<Cell> cells_;
  std::vector<std::u32string> clusters_;
  std::unordered_map<std::u32string, char32_t> clusterCodes_;
  int columns_ = 0;
  int rows_ = 0;
  bool colour_ = true;
  int cursorX_ = 0;
  int cursorY_ = 0;
  bool cursorVisible_ = true;
  bool cursorBlock_ = false;
};

// A critical error as the platform layer reports it (device word and error
// code in the PC's layout).
struct CriticalErrorInput {
  char drive = '?';
  uint16_t code = 0x8000;
  uint16_t error = 12;
};

// The input half of the seam: keys, mouse states, Ctrl-Break and critical
// errors, each read without blocking, and `wait`, the only call that blocks.
class InputBackend {
 public:
  enum WaitResult { kReady, kTimeout, kExhausted };

  virtual ~InputBackend() = default;

  // The next key (kind kKey), false when none is waiting.
  virtual bool readKey(TerminalInput* key) = 0;
  // Drops the keys typed ahead.
  virtual void flushKeys() = 0;

  // True when there is a mouse; only then is `readMouse` used.
  virtual bool installMouse() = 0;
  virtual void uninstallMouse() = 0;
  // The mouse state: the oldest state not yet read when the mouse changed
  // several times, else the current one.
  virtual void readMouse(TerminalInput* state) = 0;

  // Ctrl-Break: `takeBreak` answers whether it was pressed since the last
  // call, and clears that. Several presses in between count once.
  virtual void installBreak() {}
  virtual void uninstallBreak() {}
  virtual bool takeBreak() = 0;

  // There are no hardware critical errors on this platform: one happens only
  // when `raiseCriticalError` is called (tests, fault injection).
  void raiseCriticalError(const CriticalErrorInput& error);
  bool takeCriticalError(CriticalErrorInput* error);

  // Blocks until input may be waiting or `timeoutMs` passed (-1: no limit).
  // kExhausted only from a scripted backend whose script has run out: the
  // event loops then end.
  virtual WaitResult wait(int timeoutMs) = 0;

  // A monotonic clock in milliseconds (double clicks, mouse repeat).
  virtual int64_t nowMs() = 0;

  // Job control. `takeStopRequest`: someone asked the program to stop since
  // the last call. `takeContinued`: the program was stopped and continued
  // behind its back (the terminal may have been changed meanwhile).
  // `stopProcess` stops the program until it is continued; the caller has
  // given the terminal back first.
  virtual bool takeStopRequest() { return false; }
  // Someone asked the program to end (SIGTERM, SIGHUP, the terminal gone)
  // since the last call, in a program that catches it (catchEndSignals).
  virtual bool takeEndRequest() { return false; }
  virtual bool takeContinued() { return false; }
  virtual void stopProcess() {}

 private:
  CriticalErrorInput criticalError_;
  bool criticalErrorPending_ = false;
};

// The backends the UI uses. Until `useTerminalDevices` is called they are the
// process's TerminalBackend. The caller keeps ownership; pass null to go back
// to the terminal.
ScreenBackend* screenBackend();
InputBackend* inputBackend();
void useTerminalDevices(ScreenBackend* screen, InputBackend* input);

}  // namespace tavik

#endif  // TAVIK_PLATFORM_TERMINAL_DEVICE_H_
