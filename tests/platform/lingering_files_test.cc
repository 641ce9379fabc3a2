#include "platform/lingering_files.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/file.h"
#include "tests/support/temp_dir.h"

namespace tavik {
namespace {

using testing::TempDir;

std::vector<std::string> handlesOf(pid_t pid) {
  std::vector<std::string> targets;
  const std::string dir = "/proc/" + std::to_string(pid) + "/fd/";
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return targets;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    char target[4096];
    const ssize_t n = ::readlink((dir + e->d_name).c_str(), target, sizeof target - 1);
    targets.push_back(n < 0 ? std::string() : std::string(target, static_cast<std::size_t>(n)));
  }
  ::closedir(d);
  return targets;
}

// Gone, or ended and waiting for whoever took it over to notice.
bool ended(pid_t pid) {
  FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (stat == nullptr) return true;
  char text[512] = {};
  const bool read = std::fgets(text, sizeof text, stat) != nullptr;
  std::fclose(stat);
  const char* close = read ? std::strrchr(text, ')') : nullptr;
  return close != nullptr && close[1] == ' ' && close[2] == 'Z';
}

// A program whose replaced file lingers: as it ends, a child of its own
// holds that file and nothing else of it (no pipe someone reads to its
// end, no terminal), and goes once the program has gone.
TEST(LingeringFiles, AChildClosesThemOnceTheProgramHasEnded) {
  TempDir dir;
  const std::string path = dir.file("replaced");
  int report[2];
  int go[2];
  ASSERT_EQ(::pipe(report), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t program = ::fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    ::close(report[0]);
    ::close(go[1]);
    std::unique_ptr<File> file = File::open(path, "wb");
    if (!file || !file->write("text", 4) || ::unlink(path.c_str()) != 0) _exit(2);
    file->closeLingering();
    endLingering();
    // Its child, as the system lists it.
    std::string children;
    if (FILE* list = std::fopen(("/proc/self/task/" + std::to_string(::getpid()) + "/children").c_str(), "r")) {
      char text[64] = {};
      if (std::fgets(text, sizeof text, list) != nullptr) children = text;
      std::fclose(list);
    }
    const long child = children.empty() ? 0 : std::stol(children);
    if (::write(report[1], &child, sizeof child) != sizeof child) _exit(2);
    char byte;
    if (::read(go[0], &byte, 1) < 0) _exit(2);
    _exit(0);
  }
  ::close(report[1]);
  ::close(go[0]);
  long child = 0;
  ASSERT_EQ(::read(report[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
  if (child == 0) {
    ::close(go[1]);
    ::waitpid(program, nullptr, 0);
    GTEST_SKIP() << "the system does not list a process's children";
  }
  // The removed file, and the read end it waits on, once it has closed the
  // rest (it runs on its own from the start).
  std::vector<std::string> held = handlesOf(static_cast<pid_t>(child));
  for (int i = 0; i < 500 && held.size() > 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    held = handlesOf(static_cast<pid_t>(child));
  }
  EXPECT_EQ(held.size(), 2u);
  EXPECT_EQ(std::count(held.begin(), held.end(), path + " (deleted)"), 1) << ::testing::PrintToString(held);
  ::close(go[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(program, &status, 0), program);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  bool gone = false;
  for (int i = 0; i < 500 && !gone; ++i) {
    gone = ended(static_cast<pid_t>(child));
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone);
  ::close(report[0]);
}

}  // namespace
}  // namespace tavik
