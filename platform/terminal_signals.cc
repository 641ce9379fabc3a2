#include "platform/terminal_signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include "platform/terminal_restore.h"

namespace tavik {

namespace {

volatile sig_atomic_t g_break = 0;
volatile sig_atomic_t g_resize = 0;
volatile sig_atomic_t g_stop = 0;
volatile sig_atomic_t g_continue = 0;
volatile sig_atomic_t g_endRequest = 0;
bool g_catchEnd = false;
int g_pipe[2] = {-1, -1};

const int kEndingSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS,
                              SIGFPE,  SIGILL, SIGABRT};
constexpr int kEndingCount = sizeof kEndingSignals / sizeof kEndingSignals[0];
// After the ending signals: SIGINT, SIGWINCH, SIGTSTP, SIGCONT.
struct sigaction g_previous[kEndingCount + 4];
bool g_installed = false;

void wake() {
  // The handler may interrupt code that is about to read errno, so write must not change it.
  int saved = errno;
  if (g_pipe[1] >= 0) {
    char c = 0;
    // If the pipe is full this fails, but the unread bytes already wake the reader.
    ssize_t ignored = write(g_pipe[1], &c, 1);
    (void)ignored;
  }
  errno = saved;
}

// Answers whether a handler set the flag, and clears it.
bool takeFlag(volatile sig_atomic_t& flag) {
  if (!flag) return false;
  flag = 0;
  return true;
}

// The handler of a signal that only sets its flag for the event loop.
template <volatile sig_atomic_t* flag>
void raiseFlag(int) {
  *flag = 1;
  wake();
}

void onEnding(int sig) {
  restoreTerminalNow();
  // With the default action back, the raised signal ends the process with the status that signal
  // normally gives.
  signal(sig, SIG_DFL);
  raise(sig);
}

// SIGTERM or SIGHUP while the program may still save: the first asks, a
// second one ends it.
void onEndRequest(int sig) {
  if (!g_endRequest) {
    g_endRequest = 1;
    wake();
    return;
  }
  onEnding(sig);
}

bool isEndRequestSignal(int sig) { return sig == SIGTERM || sig == SIGHUP; }

void makePipe() {
  if (g_pipe[0] >= 0) return;
  if (pipe(g_pipe) != 0) {
    g_pipe[0] = g_pipe[1] = -1;
    return;
  }
  for (int fd : g_pipe) {
    // Lets the drain loop stop at an empty pipe, and keeps a handler from blocking on a full one.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
}

void setHandler(int sig, void (*handler)(int), struct sigaction* previous) {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, previous);
}

}  // namespace

void installTerminalSignals() {
  if (g_installed) return;
  makePipe();
  setHandler(SIGINT, raiseFlag<&g_break>, &g_previous[kEndingCount]);
  setHandler(SIGWINCH, raiseFlag<&g_resize>, &g_previous[kEndingCount + 1]);
  setHandler(SIGTSTP, raiseFlag<&g_stop>, &g_previous[kEndingCount + 2]);
  setHandler(SIGCONT, raiseFlag<&g_continue>, &g_previous[kEndingCount + 3]);
  for (int i = 0; i < kEndingCount; ++i) {
    const bool asks = g_catchEnd && isEndRequestSignal(kEndingSignals[i]);
    setHandler(kEndingSignals[i], asks ? onEndRequest : onEnding, &g_previous[i]);
  }
  g_installed = true;
}

void uninstallTerminalSignals() {
  if (!g_installed) return;
  sigaction(SIGINT, &g_previous[kEndingCount], nullptr);
  sigaction(SIGWINCH, &g_previous[kEndingCount + 1], nullptr);
  sigaction(SIGTSTP, &g_previous[kEndingCount + 2], nullptr);
  sigaction(SIGCONT, &g_previous[kEndingCount + 3], nullptr);
  for (int i = 0; i < kEndingCount; ++i) {
    // A request to end stays caught while a child has the terminal: the
    // child is waited for, then the program saves.
    if (g_catchEnd && isEndRequestSignal(kEndingSignals[i])) continue;
    sigaction(kEndingSignals[i], &g_previous[i], nullptr);
  }
  g_installed = false;
}

void catchEndSignals() {
  makePipe();
  g_catchEnd = true;
  for (int sig : {SIGTERM, SIGHUP}) setHandler(sig, onEndRequest, nullptr);
}

bool takeEndSignal() {
  // The flag stays set: it tells the handler that the next signal is the
  // second.
  static bool reported = false;
  if (!g_endRequest || reported) return false;
  reported = true;
  return true;
}

bool endSignalPending() { return g_endRequest != 0; }

bool requestEnd() {
  if (!g_catchEnd) return false;
  g_endRequest = 1;
  wake();
  return true;
}

// Creates the pipe if needed, so it may come before the install; the result is -1 when no pipe
// could be made.
int terminalWakeFd() {
  makePipe();
  return g_pipe[0];
}

// Drain before taking the flags: otherwise a signal landing between the two loses its byte while
// its flag stays set, and the next poll can sleep through it.
void drainTerminalWake() {
  char buf[64];
  while (g_pipe[0] >= 0 && read(g_pipe[0], buf, sizeof buf) > 0) {
  }
}

bool takeSignalBreak() { return takeFlag(g_break); }

bool takeResizeSignal() { return takeFlag(g_resize); }

bool takeStopSignal() { return takeFlag(g_stop); }

bool takeContinueSignal() { return takeFlag(g_continue); }

void stopThisProcess() {
  raise(SIGSTOP);
  // Whatever came while the program was stopped is answered by the
  // resume that follows.
  g_continue = 0;
  g_stop = 0;
}

}  // namespace tavik
