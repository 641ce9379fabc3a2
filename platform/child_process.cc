/*
 * Starts a program by fork and exec and collects how it ended. startChild returns only once the
 * exec has succeeded or failed, so a pid it hands out belongs to a program that did start, and the
 * caller must then wait for it through waitForChild or waitForChildEnd. A failed start leaves only
 * an errno.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace tavik {
namespace {

void resetSignalsForChild(bool all) {
  // Exec itself resets signals that have handlers, but ignored signals and the blocked mask would
  // pass on to the new program.
  if (!all) {
    ::signal(SIGPIPE, SIG_DFL);
    return;
  }
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGWINCH, SIGPIPE, SIGCHLD,
                  SIGTTIN, SIGTTOU}) {
    ::signal(sig, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Reaps a child, retrying when a signal interrupts the wait.
bool reap(pid_t pid, int& status) {
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace

StartedChild startChild(const std::vector<std::string>& argv, const ChildStart& start) {
  StartedChild child;
  if (argv.empty() || argv[0].empty()) {
    child.error = ENOENT;
    return child;
  }
  // The child reports a failed exec through this pipe; it closes unseen on
  // a successful one.
  int execReport[2];
  if (::pipe2(execReport, O_CLOEXEC) != 0) {
    child.error = errno;
    return child;
  }
  // Built before the fork, so the child need not allocate; the pointers borrow argv's strings.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid == 0) {
    resetSignalsForChild(start.defaultSignals);
    int error = 0;
    if (start.standardInput >= 0 && ::dup2(start.standardInput, STDIN_FILENO) < 0) {
      error = errno;
    } else {
      ::execvp(args[0], args.data());
      error = errno;
    }
    ssize_t ignored = ::write(execReport[1], &error, sizeof error);
    (void)ignored;
    ::_exit(127);
  }
  ::close(execReport[1]);
  if (pid < 0) {
    child.error = errno;
    ::close(execReport[0]);
    return child;
  }
  int execError = 0;
  ssize_t got;
  do {
    got = ::read(execReport[0], &execError, sizeof execError);
  } while (got < 0 && errno == EINTR);
  ::close(execReport[0]);
  // A successful exec closes the last write end, so the read gets 0 bytes; a whole int means that
  // the exec, or the dup2 before it, failed.
  if (got == static_cast<ssize_t>(sizeof execError)) {
    int status = 0;
    reap(pid, status);
    child.error = execError;
    return child;
  }
  child.pid = pid;
  return child;
}

int waitForChild(int pid) {
  ChildEnd end = waitForChildEnd(pid);
  // A child ended by SIGTERM (15) gives 143; a failed wait leaves the defaults, hence -1.
  return end.signal != 0 ? 128 + end.signal : end.exitCode;
}

ChildEnd waitForChildEnd(int pid) {
  ChildEnd end;
  int status = 0;
  if (!reap(pid, status)) return end;
  if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}

}  // namespace tavik
