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

// From now on SIGTERM and SIGHUP only ask the program to end (takeEndSignal),
// also while the terminal is given to a child, so that it can save what the
// session did; a second one ends it at once, the terminal restored. For the
// reader: the other programs keep the plain ending.
void catchEndSignals();
// Answers whether an end was asked for since the last call (a signal, or
// the terminal gone: requestEnd).
bool takeEndSignal();
// Whether an end was asked for at all (not consumed).
bool endSignalPending();
// Asks for the end as a signal would; false when end signals are not
// caught, and the caller ends the program itself.
bool requestEnd();

// SIGINT: Ctrl-Break. Answers whether one came since the last call.
bool takeSignalBreak();
// SIGWINCH: the terminal changed its size (its contents may be lost).
bool takeResizeSignal();
// SIGTSTP: someone asked the program to stop (job control).
bool takeStopSignal();
// SIGCONT: the program was continued after a stop it did not make itself.
bool takeContinueSignal();

// Stops the process until it is continued. The caller gives the terminal
// back first. SIGSTOP, because the terminal's stop signal is dropped by the
// system for a process group without a job-control shell above it.
void stopThisProcess();

}  // namespace tavik

#endif  // TAVIK_PLATFORM_TERMINAL_SIGNALS_H_
