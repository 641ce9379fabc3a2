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
  cells_.assign(static_cast<size_t>(columns) * rows, 0x0720);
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
