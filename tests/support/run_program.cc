/*
 * Runs a program in a forked child whose standard streams are files in a scratch TempDir, and
 * reads those files back once the child has ended. Files instead of pipes mean that a child with
 * much output never blocks on a reader, so the parent can simply wait. The child changes its
 * environment, directory and limits after the fork, which leaves the test process as it was.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/temp_dir.h"

namespace tavik::testing {

std::string builtProgram(const std::string& relativePath) {
#ifdef TAVIK_BINARY_DIR
  return std::string(TAVIK_BINARY_DIR) + "/" + relativePath;
#else
  return relativePath;
#endif
}

std::string commandOutput(const std::string& command) {
  std::string out;
  // The result is empty both when popen fails and when the command prints nothing; the exit status
  // is dropped.
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

bool tmuxAvailable() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const ProgramOptions& options) {
  TempDir scratch;
  std::string outPath = scratch.file("out");
  std::string errPath = scratch.file("err");
  std::string inPath = scratch.file("in");
  writeFile(inPath, options.input);
  // They exist even when the child is killed before it opens them.
  writeFile(outPath, "");
  writeFile(errPath, "");
  // fork copies unwritten stdio buffers into the child, so they are emptied first.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int in = ::open(inPath.c_str(), O_RDONLY);
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // _exit skips the exit handlers and buffers copied from the test process. 126 stands for a
    // failed setup here, 127 for a failed execv.
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // Only the three standard streams: descriptors inherited from the test
    // runner would skew tests that lower the open-file limit.
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
    for (const std::string& name : options.unsetEnvironment) unsetenv(name.c_str());
    if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) {
      _exit(126);
    }
    if (options.openFileLimit > 0) {
      struct rlimit limit;
      // Lowering the hard limit too keeps an unprivileged program from raising the soft one again.
      limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.openFileLimit);
      setrlimit(RLIMIT_NOFILE, &limit);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  ProgramResult result;
  int status = 0;
  if (pid > 0 && options.killAfterMicroseconds > 0) {
    usleep(static_cast<useconds_t>(options.killAfterMicroseconds));
    // A child that has already ended stays a zombie until waitpid, so its pid can't belong to
    // another process and its own exit status is kept.
    kill(pid, SIGKILL);
  }
  // When fork or waitpid fails, exitCode stays -1 and both outputs are empty.
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return result;
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    // A child ended by SIGKILL (9) gives 137, as in a shell.
    result.exitCode = 128 + WTERMSIG(status);
  }
  result.out = readFile(outPath);
  result.err = readFile(errPath);
  return result;
}

}  // namespace tavik::testing
