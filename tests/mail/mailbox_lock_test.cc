#include "mail/mailbox_lock.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavik::testing {
namespace {

// What a delivery agent does before it writes: dotlockfile (liblockfile's
// own tool) takes the same lock file.
int dotlock(const std::string& lock, const char* action) {
  return runProgram("/bin/sh", {"-c", std::string("dotlockfile -r 0 ") + action + " '" + lock + "'"}).exitCode;
}

TEST(MailboxLock, HoldsTheDotLockThatDeliveryWaitsFor) {
  TempDir dir;
  const std::string box = dir.file("box");
  writeFile(box, "From a\n\nx\n");
  {
    MailboxLock lock;
    ASSERT_TRUE(lock.acquire(box));
    EXPECT_TRUE(fileExists(box + ".lock"));
    EXPECT_NE(dotlock(box + ".lock", "-l"), 0) << "a delivery must wait";
    MailboxLock second;
    EXPECT_FALSE(second.acquire(box, 100));
    EXPECT_FALSE(second.held());
  }
  EXPECT_FALSE(fileExists(box + ".lock"));
  // Taken by a delivery, it keeps the reader out until it is given back.
  ASSERT_EQ(dotlock(box + ".lock", "-l"), 0);
  MailboxLock lock;
  EXPECT_FALSE(lock.acquire(box, 100));
  ASSERT_EQ(dotlock(box + ".lock", "-u"), 0);
  EXPECT_TRUE(lock.acquire(box, 100));
}

TEST(MailboxLock, DirectoryOfAPath) {
  EXPECT_EQ(directoryOf("/var/mail/user"), "/var/mail/");
  EXPECT_EQ(directoryOf("spool/mail/user.txt"), "spool/mail/");
  EXPECT_EQ(directoryOf("user"), "");
}

}  // namespace
}  // namespace tavik::testing
