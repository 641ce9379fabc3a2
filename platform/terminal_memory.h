#ifndef TAVIK_PLATFORM_TERMINAL_MEMORY_H_
#define TAVIK_PLATFORM_TERMINAL_MEMORY_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal_device.h"

namespace tavik {

// A display and an input device in memory, for tests. The display is the
// cell array of ScreenBackend, read back with `text` and `attribute`. The
// input is a script of steps; each `wait` of the program (the moment it has
// nothing left to do) releases the next step, so a test sees the program
// settle after every step. When the script has run out, `wait` answers
// kExhausted and the event loops end. Time is a fake clock that only
// `delay` steps and timed waits move.
class MemoryTerminal : public ScreenBackend, public InputBackend {
 public:
  explicit MemoryTerminal(int columns = 80, int rows = 25, bool colour = true);

  // Script steps, in the order they are given.
  void key(uint16_t key, uint16_t shift = 0);
  // A key typed before the program reads any: waiting already, not a step.
  void typeAhead(uint16_t key, uint16_t shift = 0);
  // Every character of `text` as a key, all typed ahead in one step.
  void type(std::string_view text);
  // One mouse state (buttons: bit 0 left, bit 1 right, bit 2 middle).
  void mouse(uint16_t buttons, int x, int y, uint16_t shift = 0);
  // Press and release of the left button in one cell, in one step.
  void click(int x, int y, uint16_t shift = 0);
  void ctrlBreak();
  void criticalError(char drive, uint16_t code, uint16_t error);
  // Time passing with no input: timed waits of the program use it up.
  void delay(int ms);
  // Runs `check` when the program reaches this step (to read the screen in
  // the middle of a run).
  void then(std::function<void()> check);
  // The terminal takes a new size, as a window resize (SIGWINCH) does.
  void resize(int columns, int rows);
  // A stop asked for from outside (SIGTSTP); the program's stop returns at
  // once, as if it had been continued.
  void stop();
  // An end asked for from outside (SIGTERM, SIGHUP).
  void endRequest();
  // The size the display has at its next `open` (a terminal resized while
  // a child program ran). Not a step.
  void setSizeForNextOpen(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
  }
  // A resize now, outside the script (while the program is busy and reads
  // no input).
  void resizeNow(int columns, int rows) {
    setSizeForNextOpen(columns, rows);
    resized_ = true;
  }

  bool exhausted() const { return steps_.empty(); }

  // The characters of row `y` from column `x`, `length` cells (-1: to the
  // end of the row), as code page 437 bytes.
  std::string text(int y, int x = 0, int length = -1) const;
  // The whole screen, rows joined with "\n", trailing blanks removed.
  std::string screenText() const;
  // The code page 437 byte of a cell ("?" where the code page has none, a
  // blank for a wide character's second cell).
  uint8_t character(int x, int y) const;
  uint8_t attribute(int x, int y) const { return cellAttribute(cell(x, y)); }
  // Row y as UTF-8, `length` cells from x: each character once, a wide
  // character's second cell adding nothing, clusters whole.
  std::string utf8Text(int y, int x = 0, int length = -1) const;

  bool isOpen() const { return open_; }
  int opens() const { return opens_; }
  int flushes() const { return flushes_; }
  int stops() const { return stops_; }
  bool mouseInstalled() const { return mouseOn_; }
  // A test without a mouse: `installMouse` then fails.
  void setMousePresent(bool present) { mousePresent_ = present; }

  bool open() override;
  void close() override;
  void flush() override;
  bool updateSize() override;

  bool readKey(TerminalInput* key) override;
  void flushKeys() override;
  bool installMouse() override;
  void uninstallMouse() override;
  void readMouse(TerminalInput* state) override;
  bool takeBreak() override;
  WaitResult wait(int timeoutMs) override;
  int64_t nowMs() override { return now_; }
  bool takeStopRequest() override;
  bool takeEndRequest() override;
  void stopProcess() override { ++stops_; }

 private:
  struct Step {
    enum Kind { kInput, kBreak, kCriticalError, kDelay, kCheck, kResize, kStop, kEnd } kind;
    std::vector<TerminalInput> inputs;
    CriticalErrorInput error;
    int delayMs = 0;
    std::function<void()> check;
    int columns = 0;
    int rows = 0;
  };

  void release(Step& step);

  int columns_;
  int rows_;
  bool colour_;
  bool open_ = false;
  int opens_ = 0;
  int flushes_ = 0;
  int stops_ = 0;
  bool resized_ = false;
  bool stopRequested_ = false;
  bool endRequested_ = false;
  bool mousePresent_ = true;
  bool mouseOn_ = false;
  std::deque<Step> steps_;
  std::deque<TerminalInput> keys_;
  std::deque<TerminalInput> mouseStates_;
  TerminalInput mouse_;
  bool break_ = false;
  int64_t now_ = 0;
};

}  // namespace tavik

#endif  // TAVIK_PLATFORM_TERMINAL_MEMORY_H_
