#include "platform/process_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

bool processExists(int pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

ProcessResult runProcess(const std::vector<std::string>& argv, std::string_view input) {
  ProcessResult result;
  if (argv.empty() || argv[0].empty()) {
    result.error = "no program given";
    return result;
  }
  int toChild[2];
  // The child reports a failed exec through this pipe; it closes unseen on
  // a successful one.
  int execReport[2];
  if (::pipe2(toChild, O_CLOEXEC) != 0) {
    result.error = errorText(errno);
    return result;
  }
  if (::pipe2(execReport, O_CLOEXEC) != 0) {
    result.error = errorText(errno);
    ::close(toChild[0]);
    ::close(toChild[1]);
    return result;
  }
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(toChild[0], 0);
    ::signal(SIGPIPE, SIG_DFL);
    ::execvp(args[0], args.data());
    int error = errno;
    writeAll(execReport[1], reinterpret_cast<const char*>(&error), sizeof error);
    ::_exit(127);
  }
  ::close(toChild[0]);
  ::close(execReport[1]);
  if (pid < 0) {
    result.error = errorText(errno);
    ::close(toChild[1]);
    ::close(execReport[0]);
    return result;
  }
  // A child that stops reading early must not kill us with SIGPIPE.
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  writeAll(toChild[1], input.data(), input.size());
  ::close(toChild[1]);
  ::sigaction(SIGPIPE, &old, nullptr);

  int execError = 0;
  ssize_t got;
  do {
    got = ::read(execReport[0], &execError, sizeof execError);
  } while (got < 0 && errno == EINTR);
  ::close(execReport[0]);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      result.error = errorText(errno);
      return result;
    }
  }
  if (got == static_cast<ssize_t>(sizeof execError)) {
    result.error = errorText(execError);
    return result;
  }
  result.started = true;
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.exitCode = 128 + WTERMSIG(status);
  }
  return result;
}

}  // namespace tavik
