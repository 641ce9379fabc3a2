// Setup run in this process, with a file system that fails where a test
// says, for the failures a real disk will not produce on demand.

#include "setup/setup.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>

#include "platform/file_system.h"
#include "tests/support/temp_dir.h"

namespace tavik {
namespace {

using testing::readFile;
using testing::TempDir;

// Passes everything to the real file system except renames whose source ends in the given text. An
// empty suffix would match each rename.
class FailingRename : public FileSystemWrapper {
 public:
  explicit FailingRename(std::string suffix)
      : FileSystemWrapper(posixFileSystem()), suffix_(std::move(suffix)) {}
  bool rename(const std::string& from, const std::string& to, int* error) override {
    // The length is compared first because the subtraction below would wrap around for a path
    // shorter than the suffix.
    if (from.size() >= suffix_.size() &&
        from.compare(from.size() - suffix_.size(), suffix_.size(), suffix_) == 0) {
      *error = EIO;
      return false;
    }
    return FileSystemWrapper::rename(from, to, error);
  }

 private:
  std::string suffix_;
};

// Maps each path to its contents. Directories are recorded too, so one left behind empty still
// makes two snapshots differ.
std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    std::string path = entry.path().string();
    tree[path] = entry.is_directory() ? "<dir>" : readFile(path);
  }
  return tree;
}

class SetupInProcess : public ::testing::Test {
 protected:
  // Each test starts from a finished installation in home. SNEWS is removed so that a value from
  // the caller's environment plays no part.
  void SetUp() override {
    setenv("TAVIK", home.path().c_str(), 1);
    unsetenv("SNEWS");
    ASSERT_EQ(tavik::Setup().run({"--set", "UserID=tester", "Organisation=Tests", "Domain=example.org",
                           "NodeName=node", "Editor=true", "Name=T"}),
              0);
  }
  void TearDown() override {
    // The tests install a file system that is a local variable, so the pointer to it must not
    // outlast them.
    FileSystem::setCurrent(nullptr);
    unsetenv("TAVIK");
  }

  TempDir home;
};

TEST_F(SetupInProcess, FailedActiveRewriteTakesTheNewGroupFilesBack) {
  std::map<std::string, std::string> before = snapshot(home.path());
  FailingRename failing("active.new");
  // This failure ends the process, so it runs in a child. The file system is switched only there,
  // but changes on disk are shared, which lets the parent compare the directory afterwards.
  EXPECT_EXIT(
      {
        FileSystem::setCurrent(&failing);
        tavik::Setup().run({"--add-group", "comp.lang.c", "misc.misc"});
      },
      ::testing::ExitedWithCode(1), "cannot rename .*active.new");
  EXPECT_EQ(snapshot(home.path()), before);
}

TEST_F(SetupInProcess, FailedFirstActiveFileLeavesNoInstallation) {
  TempDir other;
  std::map<std::string, std::string> before = snapshot(home.path());
  FailingRename failing("active.new");
  FileSystem::setCurrent(&failing);
  // The root does not exist yet, so the failed run has to remove the directories it made as well
  // as leave the old tavik.ini in place. Here the failure comes back as the return value 1.
  std::string root = other.path() + "root/";
  EXPECT_EQ(tavik::Setup().run({"--set", "RootDir=" + root, "BaseDir=" + root + "base"}), 1);
  FileSystem::setCurrent(nullptr);
  EXPECT_FALSE(std::filesystem::exists(root));
  EXPECT_EQ(snapshot(home.path()), before);
}

}  // namespace
}  // namespace tavik
