/*
 * Runs the terminal as display and input source in one object. open saves the modes, arms the way
 * back and only then switches to raw mode; close undoes that. For output, flush turns the cell
 * grid into bytes and send writes them out. For input, pump is the one place that reads: it feeds
 * the parser, and take sorts the results into a key queue, a mouse queue and a break flag. The
 * reading calls look there first and pump without waiting only when they find nothing.
 */
#include "platform/terminal_backend.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/terminal_capabilities.h"
#include "platform/terminal_restore.h"
#include "platform/terminal_signals.h"

namespace tavik {

namespace {

constexpr int kDefaultColumns = 80;
constexpr int kDefaultRows = 25;
// Bounds the grid at 1000 x 1000 cells whatever size is reported.
constexpr int kMaxSide = 1000;

}  // namespace

TerminalBackend::TerminalBackend() = default;

TerminalBackend::~TerminalBackend() { close(); }

bool TerminalBackend::available() {
  if (isOpen_ || (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))) return true;
  int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool TerminalBackend::open() {
  if (isOpen_) return true;
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    in_ = STDIN_FILENO;
    out_ = STDOUT_FILENO;
    ownFd_ = false;
  } else {
    // One descriptor serves both directions here, so close closes just in_.
    in_ = out_ = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (in_ < 0) return false;
    ownFd_ = true;
  }
  if (tcgetattr(in_, &saved_) != 0) {
    if (ownFd_) ::close(in_);
    in_ = out_ = -1;
    return false;
  }
  TerminalCapabilities caps = readTerminalCapabilities(out_);
  colours_ = caps.colours >= 16  ? TerminalColours::k16
             : caps.colours >= 8 ? TerminalColours::k8
                                 : TerminalColours::kMonochrome;
  cursorShapes_ = caps.cursorShapes;
  mouseCapable_ = caps.mouse;
  terminfoColumns_ = caps.width;
  terminfoRows_ = caps.height;
  int columns = 0;
  int rows = 0;
  readSize(&columns, &rows);
  // ESCDELAY is the name curses programs read for the Esc gap.
  if (const char* delay = std::getenv("ESCDELAY")) {
    // atoi gives 0 for text that is no number, so such a value leaves the parser's own gap in
    // place.
    int ms = std::atoi(delay);
    if (ms > 0 && ms < 10000) parser_.setEscGapMs(ms);
  }

  // Backspace is the byte the terminal sends for that key; the other of
  // DEL and BS is Ctrl+Backspace.
  parser_.setBackspaceByte(backspaceByte(caps.backspace, saved_.c_cc[VERASE]));
  // Signals that came before the screen was (re)opened are answered by
  // opening it.
  takeResizeSignal();
  takeStopSignal();
  takeContinueSignal();

  // With ISIG off Ctrl+C arrives as byte 03h, which the parser reports as a break; with ICRNL off
  // Enter stays 0Dh, apart from Ctrl+J; with IXON off Ctrl+S and Ctrl+Q arrive as keys.
  termios raw = saved_;
  raw.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | BRKINT | PARMRK);
  raw.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // The saved modes and the leave sequence are handed over before anything changes, so the way
  // back is known as soon as there is something to undo.
  armTerminalRestore(in_, out_, saved_, TerminalWriter::leaveSequence(cursorShapes_));
  holdStderr();
  installTerminalSignals();
  tcsetattr(in_, TCSANOW, &raw);
  send(TerminalWriter::enterSequence());

  writer_ = TerminalWriter(colours_, cursorShapes_, utf8Locale());
  writer_.reset(columns, rows);
  setGeometry(columns, rows, colours_ != TerminalColours::kMonochrome);
  keys_.clear();
  mouseStates_.clear();
  mouse_ = TerminalInput();
  break_ = false;
  isOpen_ = true;
  return true;
}

// The ioctl counts only when both sides are above zero. If it gives 0 x 0 and terminfo says 132
// columns but no rows, the result is 132 x 25.
void TerminalBackend::readSize(int* columns, int* rows) const {
  *columns = terminfoColumns_ > 0 ? terminfoColumns_ : kDefaultColumns;
  *rows = terminfoRows_ > 0 ? terminfoRows_ : kDefaultRows;
  winsize ws;
  if (ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    *columns = ws.ws_col;
    *rows = ws.ws_row;
  }
  if (*columns > kMaxSide) *columns = kMaxSide;
  if (*rows > kMaxSide) *rows = kMaxSide;
}

bool TerminalBackend::updateSize() {
  if (!isOpen_ || !takeResizeSignal()) return false;
  int columns = 0;
  int rows = 0;
  readSize(&columns, &rows);
  // Even at the same size the terminal may have moved or dropped what it
  // showed: everything is sent again.
  setGeometry(columns, rows, colours_ != TerminalColours::kMonochrome);
  writer_.reset(columns, rows);
  return true;
}

// While closed the signal is not taken; the next open drops it.
bool TerminalBackend::takeStopRequest() { return isOpen_ && takeStopSignal(); }

bool TerminalBackend::takeEndRequest() { return takeEndSignal(); }

bool TerminalBackend::takeContinued() { return isOpen_ && takeContinueSignal(); }

void TerminalBackend::stopProcess() { stopThisProcess(); }

// isOpen_ falls first, so a second call, as from the destructor, does nothing. The descriptors
// must stay open until the terminal is restored through them.
void TerminalBackend::close() {
  if (!isOpen_) return;
  isOpen_ = false;
  mouseOn_ = false;
  restoreTerminalNow();
  uninstallTerminalSignals();
  if (ownFd_) ::close(in_);
  in_ = out_ = -1;
}

void TerminalBackend::flush() {
  if (!isOpen_) return;
  TerminalCursorState cursor;
  cursor.x = cursorX();
  cursor.y = cursorY();
  cursor.visible = cursorVisible();
  cursor.block = cursorBlock();
  output_.clear();
  writer_.update(cells(), cursor, &output_, this);
  send(output_);
}

// A write may take only part of the bytes, so the loop goes on with the rest. An error other than
// EINTR drops what is left.
void TerminalBackend::send(const std::string& bytes) {
  const char* data = bytes.data();
  size_t size = bytes.size();
  while (size > 0 && out_ >= 0) {
    ssize_t n = ::write(out_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

int64_t TerminalBackend::nowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool TerminalBackend::anyInput() const {
  return break_ || !keys_.empty() || !mouseStates_.empty();
}

// Mouse reports that arrive while the mouse is off are discarded.
void TerminalBackend::take(std::vector<TerminalInput>& decoded) {
  for (const TerminalInput& in : decoded) {
    switch (in.kind) {
      case TerminalInput::kKey:
        keys_.push_back(in);
        break;
      case TerminalInput::kMouse:
        if (mouseOn_) mouseStates_.push_back(in);
        break;
      case TerminalInput::kBreak:
        break_ = true;
        break;
    }
  }
  decoded.clear();
}

// False does not prove that the whole time passed: a signal can end the poll early.
bool TerminalBackend::pump(int timeoutMs) {
  if (!isOpen_) return false;
  std::vector<TerminalInput> decoded;
  int timeout = timeoutMs;
  // A half-received sequence shortens the wait. With a gap of 50 ms and the last byte 20 ms ago,
  // the poll lasts at most 30 ms, even when the caller set no limit.
  if (parser_.pending()) {
    int64_t left = lastByteMs_ + parser_.pendingTimeoutMs() - nowMs();
    if (left < 0) left = 0;
    if (timeout < 0 || left < timeout) timeout = static_cast<int>(left);
  }
  // poll skips a negative descriptor; a terminal that hung up would otherwise be reported at once
  // on every call.
  pollfd fds[2] = {{inputGone_ ? -1 : in_, POLLIN, 0}, {terminalWakeFd(), POLLIN, 0}};
  int ready = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, timeout);
  if (ready > 0) {
    if (fds[1].revents & POLLIN) drainTerminalWake();
    if (fds[0].revents & POLLIN) {
      char buf[4096];
      ssize_t n = ::read(in_, buf, sizeof buf);
      if (n > 0) {
        lastByteMs_ = nowMs();
        parser_.feed(buf, static_cast<size_t>(n), &decoded);
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // End of file or a hard error counts as a hangup too.
        fds[0].revents |= POLLHUP;
      }
    }
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      // The terminal is gone; end as a hangup would: a program that saves
      // on a hangup is asked to end, and nothing more is read.
      if (requestEnd()) {
        inputGone_ = true;
      } else {
        // The default SIGHUP ends the process without running destructors, so the terminal is
        // restored first.
        restoreTerminalNow();
        signal(SIGHUP, SIG_DFL);
        raise(SIGHUP);
      }
    }
  }
  if (takeSignalBreak()) break_ = true;
  // The gap is measured again because the poll may have ended early or brought new bytes. Once it
  // has passed, a lone Esc becomes the Esc key.
  if (parser_.pending() && nowMs() - lastByteMs_ >= parser_.pendingTimeoutMs())
    parser_.timeout(&decoded);
  take(decoded);
  return anyInput();
}

bool TerminalBackend::readKey(TerminalInput* key) {
  if (keys_.empty()) pump(0);
  if (keys_.empty()) return false;
  *key = keys_.front();
  keys_.pop_front();
  return true;
}

// Pumping first brings in bytes not yet read, so that they are dropped too.
void TerminalBackend::flushKeys() {
  pump(0);
  keys_.clear();
}

bool TerminalBackend::installMouse() {
  if (!isOpen_ || !mouseCapable_) return false;
  send(TerminalWriter::mouseOnSequence());
  mouseOn_ = true;
  return true;
}

void TerminalBackend::uninstallMouse() {
  if (isOpen_ && mouseOn_) send(TerminalWriter::mouseOffSequence());
  mouseOn_ = false;
  mouseStates_.clear();
  // No release will be reported any more, so a held button must not stay down.
  mouse_.buttons = 0;
}

void TerminalBackend::readMouse(TerminalInput* state) {
  if (mouseStates_.empty()) pump(0);
  if (!mouseStates_.empty()) {
    mouse_ = mouseStates_.front();
    mouseStates_.pop_front();
  }
  *state = mouse_;
}

bool TerminalBackend::takeBreak() {
  if (!break_) pump(0);
  bool pressed = break_;
  break_ = false;
  return pressed;
}

// Queued input comes before the hangup test, so keys decoded earlier are still delivered.
InputBackend::WaitResult TerminalBackend::wait(int timeoutMs) {
  if (anyInput()) return kReady;
  // The terminal is gone: no key will come, and every loop (a dialog the
  // ending meets on its way) must end rather than wait for one.
  if (inputGone_) return kExhausted;
  return pump(timeoutMs) ? kReady : kTimeout;
}

}  // namespace tavik
