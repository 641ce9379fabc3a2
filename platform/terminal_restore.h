#ifndef TAVIK_PLATFORM_TERMINAL_RESTORE_H_
#define TAVIK_PLATFORM_TERMINAL_RESTORE_H_

#include <termios.h>

#include <string>

namespace tavik {

// What gives the terminal back on every way out (normal exit, fatal stops,
// assertion failures, signals) is kept here, where a signal handler can use
// it: the terminal's saved mode and the bytes that leave the UI's modes.
// `in` is the descriptor whose mode is restored, `out` the one the bytes go to.
void armTerminalRestore(int in, int out, const termios& saved, const std::string& leaveBytes);
void disarmTerminalRestore();
bool terminalRestoreArmed();

// Restores the armed terminal, then writes out what was held of standard
// error. Async-signal-safe, and does nothing when nothing is armed, so every
// exit path may call it.
void restoreTerminalNow();

// While the UI owns a terminal that standard error also goes to, what the
// program writes there is held in an unlinked temporary file;
// `releaseStderr` (called by restoreTerminalNow) sends it to the real
// standard error. Hold does nothing when standard error is not a terminal.
void holdStderr();
void releaseStderr();

}  // namespace tavik

#endif  // TAVIK_PLATFORM_TERMINAL_RESTORE_H_
