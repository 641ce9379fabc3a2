/*
 * Gives the terminal and standard error back from static data, so that normal code, the exit
 * handler and signal handlers can share restoreTerminalNow. Arming stores the saved mode and leave
 * bytes, and the first restore uses them up. Holding standard error has its own flag and works
 * whether or not a terminal is armed.
 */
#include "platform/terminal_restore.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace tavik {

namespace {

// Plain static data: the signal handlers read it.
volatile sig_atomic_t g_armed = 0;
int g_in = -1;
int g_out = -1;
termios g_saved;
char g_leave[256];
size_t g_leaveSize = 0;

volatile sig_atomic_t g_holding = 0;
int g_stderrCopy = -1;  // the real standard error
int g_heldFile = -1;    // where standard error goes meanwhile

void writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

bool g_atexit = false;

void restoreAtExit() { restoreTerminalNow(); }

}  // namespace

void armTerminalRestore(int in, int out, const termios& saved, const std::string& leaveBytes) {
  // Cleared first and set last, so a signal during the copying finds nothing armed instead of
  // half-written data.
  g_armed = 0;
  g_in = in;
  g_out = out;
  g_saved = saved;
  g_leaveSize = leaveBytes.size() < sizeof g_leave ? leaveBytes.size() : sizeof g_leave;
  memcpy(g_leave, leaveBytes.data(), g_leaveSize);
  if (!g_atexit) {
    g_atexit = true;
    atexit(restoreAtExit);  // a program that exits without closing its screen
  }
  g_armed = 1;
}

void disarmTerminalRestore() { g_armed = 0; }

bool terminalRestoreArmed() { return g_armed != 0; }

void restoreTerminalNow() {
  if (g_armed) {
    // Cleared before the work, so a signal arriving meanwhile does not restore a second time.
    g_armed = 0;
    writeAll(g_out, g_leave, g_leaveSize);
    tcsetattr(g_in, TCSADRAIN, &g_saved);
  }
  releaseStderr();
}

void holdStderr() {
  if (g_holding || !isatty(STDERR_FILENO)) return;
  char name[] = "/tmp/tavik-stderr-XXXXXX";
  int file = mkstemp(name);
  if (file < 0) return;
  // The open descriptor keeps the file alive; it vanishes when the last one closes, even after a
  // crash.
  unlink(name);
  int copy = dup(STDERR_FILENO);
  if (copy < 0) {
    close(file);
    return;
  }
  fcntl(copy, F_SETFD, FD_CLOEXEC);
  fflush(stderr);
  dup2(file, STDERR_FILENO);
  g_stderrCopy = copy;
  g_heldFile = file;
  g_holding = 1;
}

void releaseStderr() {
  if (!g_holding) return;
  g_holding = 0;
  dup2(g_stderrCopy, STDERR_FILENO);
  char buf[4096];
  // The writes left the shared file position at the end, so reading goes by its own offset from 0.
  off_t offset = 0;
  for (;;) {
    ssize_t n = pread(g_heldFile, buf, sizeof buf, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    writeAll(STDERR_FILENO, buf, static_cast<size_t>(n));
    offset += n;
  }
  close(g_heldFile);
  close(g_stderrCopy);
  g_heldFile = g_stderrCopy = -1;
}

}  // namespace tavik
