#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tavik::testing {

struct ProgramResult {
  int exitCode = -1;  // 128 + signal number when killed by a signal
  std::string out;
  std::string err;
};

struct ProgramOptions {
  std::vector<std::pair<std::string, std::string>> environment;  // added or replaced
  std::vector<std::string> unsetEnvironment;
  std::string workingDirectory;  // empty: the test's own
  int openFileLimit = 0;         // RLIMIT_NOFILE for the child; 0 keeps the default
  std::string input;             // standard input
  long killAfterMicroseconds = 0;  // SIGKILL the child after this long (0: never)
};

// Runs program with args and waits for it; standard output and error are
// captured in full.
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const ProgramOptions& options = {});

// Runs a shell command and gives its standard output (for driving tmux).
std::string commandOutput(const std::string& command);
bool tmuxAvailable();

// The path of a built program, e.g. builtProgram("batch/tavbatch").
std::string builtProgram(const std::string& relativePath);

}  // namespace tavik::testing
