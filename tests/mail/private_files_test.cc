// Mail files and their indexes are the user's alone: a folder the engine
// creates and its index are 0600 whatever the umask leaves; a file that
// exists keeps its mode.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "mail/mail_append.h"
#include "mail/mail_events.h"
#include "mail/mail_file.h"
#include "mail/mail_purge.h"
#include "platform/file.h"
#include "tests/support/temp_dir.h"

namespace tavik::testing {
namespace {

unsigned modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

class PrivateMailFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { old_ = ::umask(022); }
  void TearDown() override { ::umask(old_); }

  // Appends a small news article to the folder at path.
  bool append(const std::string& path) {
    writeFile(dir_.file("article"), "Subject: S\nFrom: a@b\n\nBody.\n");
    std::unique_ptr<File> source = File::open(dir_.file("article"), "rb");
    MailFile folder(path, path.substr(0, path.size() - 4), MailBoundary("From "), false);
    bool checked = false;
    SilentMailEvents events;
    const EndTest none = [](std::string_view) { return -1; };
    return appendMessage(folder, false, source->size(), 0, *source, none, false, &checked, events);
  }

  TempDir dir_;
  mode_t old_ = 0;
};

TEST_F(PrivateMailFilesTest, ANewFolderAndItsIndexAreTheUsersAlone) {
  const std::string folder = dir_.file("saved.txt");
  ASSERT_TRUE(append(folder));
  EXPECT_EQ(modeOf(folder), 0600u);
  EXPECT_EQ(modeOf(dir_.file("saved.cdx")), 0600u);
}

TEST_F(PrivateMailFilesTest, AFolderThatExistsKeepsItsMode) {
  const std::string folder = dir_.file("shared.txt");
  writeFile(folder, "");
  ASSERT_EQ(::chmod(folder.c_str(), 0644), 0);
  ASSERT_TRUE(append(folder));
  EXPECT_EQ(modeOf(folder), 0644u);
}

}  // namespace
}  // namespace tavik::testing
