/*
 * Drives a program from a scripted list of steps and keeps its display as cells that can be read
 * back. The script calls queue entries in `steps_`; `wait` takes them off in order, and `release`
 * turns them into queued keys, mouse states, pending flags or a critical error. The program then
 * collects these through `readKey`, `readMouse`, `takeBreak` and the other take calls. Input that
 * is still uncollected holds the script back, so a program that leaves a key unread never reaches
 * the next step.
 */
#include "platform/terminal_memory.h"

#include <utility>

#include "platform/terminal_glyphs.h"

namespace tavik {

MemoryTerminal::MemoryTerminal(int columns, int rows, bool colour)
    : columns_(columns), rows_(rows), colour_(colour) {
  setGeometry(columns, rows, colour);
}

void MemoryTerminal::key(uint16_t key, uint16_t shift) {
  Step step{Step::kInput, {}, {}, 0, nullptr};
  TerminalInput in;
  in.kind = TerminalInput::kKey;
  in.key = key;
  in.shift = shift;
  step.inputs.push_back(in);
  steps_.push_back(std::move(step));
}

// Goes straight into `keys_`, so the next `wait` answers kReady without touching the script.
void MemoryTerminal::typeAhead(uint16_t key, uint16_t shift) {
  TerminalInput in;
  in.kind = TerminalInput::kKey;
  in.key = key;
  in.shift = shift;
  keys_.push_back(in);
}

void MemoryTerminal::type(std::string_view text) {
  // As a terminal types it: UTF-8 characters come through the parser, any
  // other byte is its own key.
  Step step{Step::kInput, {}, {}, 0, nullptr};
  TerminalInputParser parser;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    // The lead byte gives the length: C3 A9 is taken as 2 bytes, E2 82 AC as 3. ASCII and stray
    // continuation bytes get 1 and skip the parser, so an Esc in `text` stays key 27 and starts no
    // sequence.
    std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 1;
    std::vector<TerminalInput> decoded;
    if (length > 1 && at + length <= text.size()) parser.feed(text.data() + at, length, &decoded);
    if (decoded.size() == 1 && decoded[0].text != 0) {
      step.inputs.push_back(decoded[0]);
      // The loop's own increment counts the last byte.
      at += length - 1;
      continue;
    }
    TerminalInput in;
    in.kind = TerminalInput::kKey;
    in.key = c;
    step.inputs.push_back(in);
  }
  steps_.push_back(std::move(step));
}

void MemoryTerminal::mouse(uint16_t buttons, int x, int y, uint16_t shift) {
  Step step{Step::kInput, {}, {}, 0, nullptr};
  TerminalInput in;
  in.kind = TerminalInput::kMouse;
  in.buttons = buttons;
  in.x = static_cast<int16_t>(x);
  in.y = static_cast<int16_t>(y);
  in.shift = shift;
  step.inputs.push_back(in);
  steps_.push_back(std::move(step));
}

// Both states go in one step, so no `wait` can release other input between press and release.
void MemoryTerminal::click(int x, int y, uint16_t shift) {
  Step step{Step::kInput, {}, {}, 0, nullptr};
  TerminalInput in;
  in.kind = TerminalInput::kMouse;
  in.x = static_cast<int16_t>(x);
  in.y = static_cast<int16_t>(y);
  in.shift = shift;
  in.buttons = 1;
  step.inputs.push_back(in);
  in.buttons = 0;
  step.inputs.push_back(in);
  steps_.push_back(std::move(step));
}

void MemoryTerminal::ctrlBreak() { steps_.push_back(Step{Step::kBreak, {}, {}, 0, nullptr}); }

void MemoryTerminal::criticalError(char drive, uint16_t code, uint16_t error) {
  Step step{Step::kCriticalError, {}, {}, 0, nullptr};
  step.error.drive = drive;
  step.error.code = code;
  step.error.error = error;
  steps_.push_back(std::move(step));
}

void MemoryTerminal::delay(int ms) { steps_.push_back(Step{Step::kDelay, {}, {}, ms, nullptr}); }

void MemoryTerminal::then(std::function<void()> check) {
  steps_.push_back(Step{Step::kCheck, {}, {}, 0, std::move(check)});
}

void MemoryTerminal::resize(int columns, int rows) {
  Step step{Step::kResize, {}, {}, 0, nullptr};
  step.columns = columns;
  step.rows = rows;
  steps_.push_back(std::move(step));
}

void MemoryTerminal::stop() { steps_.push_back(Step{Step::kStop, {}, {}, 0, nullptr}); }

void MemoryTerminal::endRequest() { steps_.push_back(Step{Step::kEnd, {}, {}, 0, nullptr}); }

// A resize step only records the new size; the cells are rebuilt here, when the program asks.
bool MemoryTerminal::updateSize() {
  if (!resized_) return false;
  resized_ = false;
  setGeometry(columns_, rows_, colour_);
  return true;
}

bool MemoryTerminal::takeEndRequest() {
  bool requested = endRequested_;
  endRequested_ = false;
  return requested;
}

bool MemoryTerminal::takeStopRequest() {
  bool requested = stopRequested_;
  stopRequested_ = false;
  return requested;
}

std::string MemoryTerminal::text(int y, int x, int length) const {
  std::string s;
  if (y < 0 || y >= rows()) return s;
  // `end` is worked out from the unclipped `x`: x = -2 with length 5 gives end 3, so columns 0 to
  // 2 are read.
  int end = length < 0 ? columns() : x + length;
  if (end > columns()) end = columns();
  for (int i = x < 0 ? 0 : x; i < end; ++i) s += static_cast<char>(character(i, y));
  return s;
}

uint8_t MemoryTerminal::character(int x, int y) const {
  const Cell c = cell(x, y);
  if (isWideTail(c)) return ' ';
  char32_t code = cellCharacter(c);
  const std::u32string& cluster = clusterText(code);
  // A cluster is judged by its first character alone, since one cell gives one byte.
  if (!cluster.empty()) code = cluster[0];
  if (code < 0x20 || code == 0x7F) return static_cast<uint8_t>(code);
  const int byte = cp437FromUnicode(code);
  return byte < 0 ? '?' : static_cast<uint8_t>(byte);
}

std::string MemoryTerminal::utf8Text(int y, int x, int length) const {
  std::string s;
  if (y < 0 || y >= rows_) return s;
  int end = length < 0 ? columns_ : x + length;
  if (end > columns_) end = columns_;
  auto put = [&s](char32_t c) { appendUtf8Char(c, &s); };
  for (int i = x < 0 ? 0 : x; i < end; ++i) {
    const Cell c = cell(i, y);
    if (isWideTail(c)) continue;
    const char32_t code = cellCharacter(c);
    const std::u32string& cluster = clusterText(code);
    if (cluster.empty()) {
      put(code);
    } else {
      for (char32_t part : cluster) put(part);
    }
  }
  return s;
}

std::string MemoryTerminal::screenText() const {
  std::string s;
  for (int y = 0; y < rows(); ++y) {
    std::string row = text(y);
    while (!row.empty() && (row.back() == ' ' || row.back() == 0)) row.pop_back();
    // Blank rows keep their newline, so a row's line number in the result is its `y`.
    if (y > 0) s += '\n';
    s += row;
  }
  return s;
}

bool MemoryTerminal::open() {
  setGeometry(columns_, rows_, colour_);
  open_ = true;
  ++opens_;
  return true;
}

void MemoryTerminal::close() { open_ = false; }

void MemoryTerminal::flush() { ++flushes_; }

bool MemoryTerminal::readKey(TerminalInput* key) {
  if (keys_.empty()) return false;
  *key = keys_.front();
  keys_.pop_front();
  return true;
}

// Drops only keys already released; those still in the script arrive later.
void MemoryTerminal::flushKeys() { keys_.clear(); }

bool MemoryTerminal::installMouse() {
  mouseOn_ = mousePresent_;
  return mouseOn_;
}

void MemoryTerminal::uninstallMouse() {
  mouseOn_ = false;
  mouseStates_.clear();
}

// With nothing queued the last state is repeated, so a held button stays held until another state
// arrives.
void MemoryTerminal::readMouse(TerminalInput* state) {
  if (!mouseStates_.empty()) {
    mouse_ = mouseStates_.front();
    mouseStates_.pop_front();
  }
  *state = mouse_;
}

bool MemoryTerminal::takeBreak() {
  bool pressed = break_;
  break_ = false;
  return pressed;
}

void MemoryTerminal::release(Step& step) {
  switch (step.kind) {
    case Step::kInput:
      for (const TerminalInput& in : step.inputs) {
        if (in.kind == TerminalInput::kKey) {
          keys_.push_back(in);
        } else if (mouseOn_) {
          mouseStates_.push_back(in);
        }
      }
      break;
    case Step::kBreak:
      break_ = true;
      break;
    case Step::kCriticalError:
      raiseCriticalError(step.error);
      break;
    case Step::kResize:
      columns_ = step.columns;
      rows_ = step.rows;
      resized_ = true;
      break;
    case Step::kStop:
      stopRequested_ = true;
      break;
    case Step::kEnd:
      endRequested_ = true;
      break;
    // `wait` deals with these two itself and never passes them on.
    case Step::kDelay:
    case Step::kCheck:
      break;
  }
}

InputBackend::WaitResult MemoryTerminal::wait(int timeoutMs) {
  if (break_ || !keys_.empty() || !mouseStates_.empty()) return kReady;
  while (!steps_.empty()) {
    Step& step = steps_.front();
    if (step.kind == Step::kDelay) {
      // With a delay of 100, `wait(30)` leaves 70 and times out; a following `wait(70)` uses up
      // the rest and goes on to the next step. A negative timeout passes the whole delay at once.
      if (timeoutMs >= 0 && timeoutMs < step.delayMs) {
        step.delayMs -= timeoutMs;
        now_ += timeoutMs;
        return kTimeout;
      }
      now_ += step.delayMs;
      steps_.pop_front();
      continue;
    }
    if (step.kind == Step::kCheck) {
      // Moved out and popped first, because popping destroys `step`, and so that `check` sees the
      // script without its own step and may add more.
      std::function<void()> check = std::move(step.check);
      steps_.pop_front();
      check();
      continue;
    }
    Step taken = std::move(step);
    steps_.pop_front();
    release(taken);
    return kReady;
  }
  // Answered at once even for a timed wait, and the clock stays where it is.
  return kExhausted;
}

}  // namespace tavik
