/*
 * Runs a program to its end with a block of input on its standard input, and answers questions
 * about process ids. runProcess feeds the child through a pipe and closes the write end before it
 * waits, since the child sees end of file only then.
 */
#include "platform/process_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/child_process.h"
#include "platform/file_system.h"

namespace tavik {
namespace {

bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int processId() { return static_cast<int>(::getpid()); }

// Signal 0 delivers nothing and only checks the target. Ids of 0 and below would address process
// groups, so they are refused first.
bool processExists(int pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

ProcessResult runProcess(const std::vector<std::string>& argv, std::string_view input) {
  ProcessResult result;
  if (argv.empty() || argv[0].empty()) {
    result.error = "no program given";
    return result;
  }
  int toChild[2];
  // O_CLOEXEC keeps the write end out of the child, which would otherwise hold its own input open
  // and never reach end of file.
  if (::pipe2(toChild, O_CLOEXEC) != 0) {
    result.error = errorText(errno);
    return result;
  }
  StartedChild child = startChild(argv, {.standardInput = toChild[0]});
  ::close(toChild[0]);
  if (child.pid < 0) {
    result.error = errorText(child.error);
    ::close(toChild[1]);
    return result;
  }
  // A child that stops reading early must not kill us with SIGPIPE.
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  writeAll(toChild[1], input.data(), input.size());
  ::close(toChild[1]);
  ::sigaction(SIGPIPE, &old, nullptr);

  int code = waitForChild(child.pid);
  if (code < 0) {
    result.error = errorText(errno);
    return result;
  }
  result.started = true;
  result.exitCode = code;
  return result;
}

}  // namespace tavik
