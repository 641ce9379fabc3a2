#pragma once

#include <string>
#include <vector>

namespace tavik {

// The one place that forks, execs and waits; runProgram and runProcess
// give it their own interfaces.

struct ChildStart {
  // Standard input from this descriptor (-1: inherited). The child's
  // other streams are always ours.
  int standardInput = -1;
  // The child starts with default dispositions for the signals a program
  // with a terminal handles or ignores, and nothing blocked; otherwise only
  // SIGPIPE goes back to its default.
  bool defaultSignals = false;
};

struct StartedChild {
  int pid = -1;   // -1: not started
  int error = 0;  // the errno of the failed fork or exec
};

// Starts argv (argv[0] looked up in PATH when it holds no "/"), never
// through a shell. A failed exec is reported here, its child already reaped.
StartedChild startChild(const std::vector<std::string>& argv, const ChildStart& start = {});

// Waits for a started child. Answers its exit code, 128 plus the signal
// number when a signal ended it, or -1 (errno set) when it cannot wait.
int waitForChild(int pid);

// How a child ended, an exit status and a signal kept apart.
struct ChildEnd {
  int exitCode = -1;  // -1 when a signal ended it or it could not be waited for
  int signal = 0;     // the signal that ended it
};
ChildEnd waitForChildEnd(int pid);

}  // namespace tavik
