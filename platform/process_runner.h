#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavik {

int processId();
// Whether a process of that id exists (it may belong to another user).
bool processExists(int pid);

struct ProcessResult {
  bool started = false;  // false: the program could not be run (see error)
  int exitCode = -1;     // 128 + the signal number when a signal ended it
  std::string error;
};

// Runs argv[0] (looked up in PATH when it holds no "/") with argv as its
// arguments, never through a shell, so nothing in an argument can change what
// runs. input is written to its standard input, which is then closed; its
// standard output and error are ours. Waits for it to end.
ProcessResult runProcess(const std::vector<std::string>& argv, std::string_view input);

}  // namespace tavik
