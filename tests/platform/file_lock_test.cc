// The work-file lock: refused while another process holds it, taken once
// that process is gone, and the file read through the locked descriptor.

#include "platform/file_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "tests/support/temp_dir.h"

namespace tavik::testing {
namespace {

// A forked child holds the lock, and a pipe puts the steps in order: the child writes one byte
// after its attempt, and the parent waits for that byte before it makes its own.
TEST(FileLock, HeldByAnotherProcessIsRefusedUntilItEnds) {
  TempDir dir;
  const std::string path = dir.file("7.wrk");
  writeFile(path, "host\r\nme@h\r\nyou@h\r\n");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FileLock::Status status;
    int error = 0;
    std::unique_ptr<FileLock> held = FileLock::tryLock(path, &status, &error);
    // Failure is sent too, as 'n', so the parent gets an answer to check instead of waiting for
    // one.
    char done = status == FileLock::Status::kLocked ? 'y' : 'n';
    (void)write(ready[1], &done, 1);
    // Staying here keeps held alive, and the lock with it, until the parent's signal arrives.
    pause();
    _exit(0);
  }
  char answer = 0;
  ASSERT_EQ(read(ready[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'y');
  FileLock::Status status;
  int error = 0;
  EXPECT_EQ(FileLock::tryLock(path, &status, &error), nullptr);
  EXPECT_EQ(status, FileLock::Status::kBusy);
  // SIGKILL runs no destructor, so the lock can only go with the process itself. waitpid returns
  // once the child has ended, which keeps the next attempt from coming too early.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  std::unique_ptr<FileLock> lock = FileLock::tryLock(path, &status, &error);
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(status, FileLock::Status::kLocked);
  std::string text;
  EXPECT_TRUE(lock->read(&text, 1000, &error));
  EXPECT_EQ(text, "host\r\nme@h\r\nyou@h\r\n");
  // A second read starts at the beginning of the file again and replaces the text; the limit of 4
  // leaves "host".
  EXPECT_TRUE(lock->read(&text, 4, &error));
  EXPECT_EQ(text, "host");
  close(ready[0]);
  close(ready[1]);
}

TEST(FileLock, MissingFileCannotBeLocked) {
  TempDir dir;
  FileLock::Status status;
  int error = 0;
  EXPECT_EQ(FileLock::tryLock(dir.file("gone.wrk"), &status, &error), nullptr);
  // A missing file is reported as kFailed with an errno value, apart from kBusy, where waiting
  // could help.
  EXPECT_EQ(status, FileLock::Status::kFailed);
  EXPECT_EQ(error, ENOENT);
}

}  // namespace
}  // namespace tavik::testing
