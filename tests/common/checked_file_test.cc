/*
 * Checks how CheckedFile opens, replaces and hands over its file, and how a failed open reaches a
 * reporter set for the whole program. The fixture clears the recorded text before each test and
 * resets the reporter afterwards, so no test sees another's state.
 */
#include "common/checked_file.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace tavik {
namespace {

using testing::TempDir;
using testing::writeFile;

// The reporter is a plain function without room for state, so its text is left in a global.
std::string reported;
void recordReport(const std::string& text) { reported = text; }

class CheckedFileTest : public ::testing::Test {
 protected:
  CheckedFileTest() { reported.clear(); }
  ~CheckedFileTest() override { setOpenFailureReporter(nullptr); }
  TempDir dir;
};

TEST_F(CheckedFileTest, OpenFailureWithADescriptionIsReported) {
  setOpenFailureReporter(recordReport);
  CheckedFile file;
  std::string path = dir.file("missing");
  EXPECT_FALSE(file.open(path, "r", "history file"));
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(reported, "Error opening history file\n" + path + "\nusing mode r");
}

TEST_F(CheckedFileTest, OpenFailureWithoutADescriptionIsSilent) {
  setOpenFailureReporter(recordReport);
  CheckedFile file;
  EXPECT_FALSE(file.open(dir.file("missing"), "rb"));
  EXPECT_EQ(reported, "");
}

TEST_F(CheckedFileTest, OpenClosesTheFileHeldBefore) {
  writeFile(dir.file("a"), "A");
  writeFile(dir.file("b"), "B");
  CheckedFile file;
  ASSERT_TRUE(file.open(dir.file("a"), "r"));
  ASSERT_TRUE(file.open(dir.file("b"), "r"));
  EXPECT_EQ(file->getChar(), 'B');
  // The file held before is closed even when the new one cannot be opened.
  EXPECT_FALSE(file.open(dir.file("c"), "r"));
  EXPECT_FALSE(file.isOpen()) << "a failed open holds nothing";
  ASSERT_TRUE(file.open(dir.file("a"), "r"));
  std::unique_ptr<File> taken = file.release();
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(taken->getChar(), 'A');
}

TEST_F(CheckedFileTest, ReporterCanBeReplacedAndRestored) {
  // The result is the reporter in force until then. It is not null even after an earlier test
  // passed nullptr, which therefore selects the default.
  EXPECT_NE(setOpenFailureReporter(recordReport), nullptr);
  EXPECT_EQ(setOpenFailureReporter(nullptr), &recordReport);
}

TEST_F(CheckedFileTest, DefaultReporterIsFatal) {
  std::string path = dir.file("missing");
  // The default reporter ends the process, so it runs in a child.
  EXPECT_EXIT(
      {
        CheckedFile file;
        file.open(path, "r+b", "new newsgroups index");
      },
      ::testing::ExitedWithCode(1),
      "Error opening new newsgroups index\n.*missing\nusing mode r\\+b");
}

}  // namespace
}  // namespace tavik
