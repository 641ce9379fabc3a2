// What the fetch benchmarks share: where they run, the figures of a set of
// rounds, and tavlink run with its peak memory. Header only: each bench is
// one program.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace tavik::testing {

inline double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The seconds of a set of rounds.
struct Figures {
  std::vector<double> values;
  void add(double seconds) { values.push_back(seconds); }
  double median() const { return sorted()[values.size() / 2]; }
  double min() const { return sorted().front(); }
  double max() const { return sorted().back(); }
  std::vector<double> sorted() const {
    std::vector<double> copy = values;
    std::sort(copy.begin(), copy.end());
    return copy;
  }
};

// A place to run in: "tmpfs" (BENCH_TMPFS, else /dev/shm), where a sync costs
// nothing and the figure shows the programs' own work, and "disk" (BENCH_DISK,
// else /var/tmp), where the syncs count as well. BENCH_PLACES chooses among
// them, as for the benchmark scripts.
struct Place {
  std::string name;
  std::string dir;
};

inline std::vector<Place> benchPlaces() {
  const char* chosen = std::getenv("BENCH_PLACES");
  std::istringstream names(chosen && *chosen ? chosen : "tmpfs disk");
  std::vector<Place> places;
  std::string name;
  while (names >> name) {
    const char* variable = name == "tmpfs" ? "BENCH_TMPFS" : name == "disk" ? "BENCH_DISK" : nullptr;
    const char* set = variable ? std::getenv(variable) : nullptr;
    std::string dir = set && *set ? set : name == "tmpfs" ? "/dev/shm" : "/var/tmp";
    struct statfs fs;
    bool fits = variable && access(dir.c_str(), W_OK) == 0 && statfs(dir.c_str(), &fs) == 0 &&
                (fs.f_type == 0x01021994) == (name == "tmpfs");  // TMPFS_MAGIC
    if (!fits) {
      std::printf("%s: no such place, skipped\n", name.c_str());
      continue;
    }
    places.push_back({name, dir});
  }
  return places;
}

// tavlink with args in the installation at root, its output to /dev/null;
// its peak resident size in KB into *peak (when given).
inline bool runTavlink(const std::string& root, const std::vector<std::string>& args,
                       long* peak = nullptr) {
  std::string program = builtProgram("link/tavlink");
  std::vector<char*> argv;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child == 0) {
    setenv("TAVIK", root.c_str(), 1);
    if (chdir(root.c_str()) != 0) _exit(126);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage = {};
  wait4(child, &status, 0, &usage);
  if (peak) *peak = usage.ru_maxrss;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace tavik::testing
