// The work-file lock: refused while another process holds it, taken once
// that process is gone, and the file read through the locked descriptor.

#include "platform/file_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace tavik::testing {
namespace {

TEST(FileLock, HeldByAnotherProcessIsRefusedUntilItEnds) {
  TempDir dir;
  const std::string path = dir.file("7.wrk");
  writeFile(path, "host\r\nme@h\r\nyou@h\r\n");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FileLock held;
    char done = held.acquire(path) == FileLock::kLocked ? 'y' : 'n';
    (void)write(ready[1], &done, 1);
    pause();
    _exit(0);
  }
  char answer = 0;
  ASSERT_EQ(read(ready[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'y');
  FileLock lock;
  EXPECT_EQ(lock.acquire(path), FileLock::kHeldElsewhere);
  EXPECT_FALSE(lock.held());
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(lock.acquire(path), FileLock::kLocked);
  EXPECT_EQ(lock.read(1000), "host\r\nme@h\r\nyou@h\r\n");
  EXPECT_EQ(lock.read(4), "host");
  close(ready[0]);
  close(ready[1]);
}

TEST(FileLock, MissingFileCannotBeLocked) {
  TempDir dir;
  FileLock lock;
  int error = 0;
  EXPECT_EQ(lock.acquire(dir.file("gone.wrk"), &error), FileLock::kCannotOpen);
  EXPECT_EQ(error, ENOENT);
}

}  // namespace
}  // namespace tavik::testing
