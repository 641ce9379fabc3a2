#ifndef TAVIK_PLATFORM_TERMINAL_BACKEND_H_
#define TAVIK_PLATFORM_TERMINAL_BACKEND_H_

#include <termios.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/terminal_device.h"
#include "platform/terminal_input_parser.h"
#include "platform/terminal_writer.h"

namespace tavik {

// The real terminal: raw mode, the alternate screen, terminfo for the colour
// count, the writer for output, the parser for input, and the signal
// handlers and standard-error holding that give the terminal back on every
// way out.
class TerminalBackend : public ScreenBackend, public InputBackend {
 public:
  TerminalBackend();
  ~TerminalBackend() override;

  // Standard input and output are a terminal, or /dev/tty opens.
  bool available() override;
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
  int64_t nowMs() override;
  bool takeStopRequest() override;
  bool takeEndRequest() override;
  bool takeContinued() override;
  void stopProcess() override;

 private:
  // Reads what the terminal sent, waiting at most `timeoutMs`; false when
  // nothing came.
  bool pump(int timeoutMs);
  void take(std::vector<TerminalInput>& decoded);
  bool anyInput() const;
  void send(const std::string& bytes);
  // The terminal's size now: TIOCGWINSZ, else what terminfo said, else
  // 80 x 25.
  void readSize(int* columns, int* rows) const;

  int in_ = -1;
  int out_ = -1;
  bool ownFd_ = false;
  bool isOpen_ = false;
  // The terminal hung up while the program was asked to end instead.
  bool inputGone_ = false;
  termios saved_;
  TerminalColours colours_ = TerminalColours::k16;
  bool cursorShapes_ = false;
  bool mouseCapable_ = false;
  bool mouseOn_ = false;
  int terminfoColumns_ = 0;
  int terminfoRows_ = 0;
  TerminalWriter writer_{TerminalColours::k16, false};
  TerminalInputParser parser_;
  int64_t lastByteMs_ = 0;
  std::deque<TerminalInput> keys_;
  std::deque<TerminalInput> mouseStates_;
  TerminalInput mouse_;
  bool break_ = false;
  std::string output_;
};

}  // namespace tavik

#endif  // TAVIK_PLATFORM_TERMINAL_BACKEND_H_
