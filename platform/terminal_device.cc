#include "platform/terminal_device.h"

#include "platform/terminal_backend.h"

namespace tavik {

namespace {

ScreenBackend* g_screen = nullptr;
InputBackend* g_input = nullptr;

TerminalBackend* terminal() {
  // Never destroyed: the screen and event sources of a program may outlive
  // any static object; the restore code handles the way out.
  static TerminalBackend* backend = new TerminalBackend;
  return backend;
}

}  // namespace

void ScreenBackend::setGeometry(int columns, int rows, bool colour) {
  columns_ = columns;
  rows_ = rows;
  colour_ = colour;
  cells_.assign(static_cast<size_t>(columns) * rows, makeCell(' ', 0x07));
}

char32_t ScreenBackend::cluster(const std::u32string& characters) {
  auto found = clusterCodes_.find(characters);
  if (found != clusterCodes_.end()) return found->second;
  // The code space past the last character holds about a million clusters;
  // beyond that a cluster shows as its base.
  if (clusters_.size() >= kCharMask - kClusterBase) return characters.empty() ? U' ' : characters[0];
  const char32_t code = kClusterBase + static_cast<char32_t>(clusters_.size());
  clusters_.push_back(characters);
  clusterCodes_.emplace(characters, code);
  return code;
}

const std::u32string& ScreenBackend::clusterText(char32_t code) const {
  static const std::u32string kNone;
  if (code < kClusterBase || code - kClusterBase >= clusters_.size()) return kNone;
  return clusters_[code - kClusterBase];
}

void InputBackend::raiseCriticalError(const CriticalErrorInput& error) {
  criticalError_ = error;
  criticalErrorPending_ = true;
}

bool InputBackend::takeCriticalError(CriticalErrorInput* error) {
  if (!criticalErrorPending_) return false;
  criticalErrorPending_ = false;
  *error = criticalError_;
  return true;
}

ScreenBackend* screenBackend() { return g_screen ? g_screen : terminal(); }

InputBackend* inputBackend() { return g_input ? g_input : terminal(); }

void useTerminalDevices(ScreenBackend* screen, InputBackend* input) {
  g_screen = screen;
  g_input = input;
}

}  // namespace tavik
