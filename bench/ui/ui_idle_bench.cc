// Starts the demo in tmux, leaves it idle for ten seconds and prints the CPU
// time it used (from /proc). An idle program waits and should use none.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

int main() {
  // The process id gives this run its own tmux server and directory, so kill-server below ends no
  // other session.
  std::string socket = "tavik-idle-bench-" + std::to_string(getpid());
  std::string dir = "/tmp/" + socket;
  std::string tmux = "tmux -L " + socket + " -f /dev/null ";
  std::system(("mkdir -p " + dir).c_str());
  // The shell writes its own pid and then becomes the demo through exec, which keeps that pid. The
  // backslashes leave $$ to the inner shell instead of the one that system starts.
  std::string start = tmux + "new-session -d -x 80 -y 25 -e TERM=xterm-256color \"sh -c 'echo \\$\\$ > " +
                      dir + "/pid; exec " TAVIK_BINARY_DIR "/ui/uidemo'\"";
  if (std::system(start.c_str()) != 0) {
    std::fprintf(stderr, "tmux could not start\n");
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  int pid = 0;
  std::ifstream(dir + "/pid") >> pid;
  auto cpuTicks = [pid]() -> long {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    // The program name sits in parentheses and may itself contain spaces or ')', so fields are
    // counted from the last ')'. The next one is field 3; skipping 11 leads to utime and stime,
    // fields 14 and 15.
    size_t close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
    long utime = 0;
    long stime = 0;
    fields >> utime >> stime;
    return utime + stime;
  };
  long before = cpuTicks();
  std::this_thread::sleep_for(std::chrono::seconds(10));
  long after = cpuTicks();
  // Cleanup comes before the check, so a failed reading is cleaned up after as well.
  std::system((tmux + "kill-server").c_str());
  std::system(("rm -rf " + dir).c_str());
  if (before < 0 || after < 0) {
    std::fprintf(stderr, "could not read the demo's CPU time\n");
    return 1;
  }
  std::printf("idle demo over 10 s: %ld clock ticks of CPU (%ld per second)\n", after - before,
              sysconf(_SC_CLK_TCK));
  return 0;
}
