#ifndef TAVIK_PLATFORM_TERMINAL_SIGNALS_H_
#define TAVIK_PLATFORM_TERMINAL_SIGNALS_H_

namespace tavik {

// The signal handlers of a program whose UI owns the terminal. Each handler
// only sets a flag and wakes the event loop through a pipe, except those for
// signals that end the program (SIGTERM, SIGHUP, SIGQUIT and crashes), which
// give the terminal back (restoreTerminalNow) and then end it as the signal
// would have.
void installTerminalSignals();
void uninstallTerminalSignals();

// The read end of the wake-up pipe, for poll(); drain it after it wakes.
int terminalWakeFd();
void drainTerminalWake();

// SIGINT: Ctrl-Break. Answers whether one came since the last call.
bool takeSignalBreak();
// SIGWINCH: the terminal changed its size (its contents may be lost).
bool takeResizeSignal();

}  // namespace tavik

#endif  // TAVIK_PLATFORM_TERMINAL_SIGNALS_H_
