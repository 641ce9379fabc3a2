// tavik.log: LF text appended to what earlier runs left, and no empty file
// left by a run that logged nothing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "reader/reader_log.h"
#include "tests/support/temp_dir.h"

namespace tavik::testing {
namespace {

// The log is named relative to the current directory: each test runs in a
// directory of its own.
class ReaderLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char here[PATH_MAX];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    old_ = here;
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(old_.c_str()), 0); }
  std::string log() const { return dir_.file(ReaderLogFile::kName); }

  TempDir dir_;
  std::string old_;
};

TEST_F(ReaderLogTest, ReportIsAppendedAsLfText) {
  writeFile(log(), "an earlier run\r\n");
  {
    ReaderLogFile file;
    file.stream.write("Assertion failure: 'x' on line 1 in file 'TEST'\n");
    file.stream.write("\nStack :-\n");
  }
  EXPECT_EQ(readFile(log()),
            "an earlier run\r\nAssertion failure: 'x' on line 1 in file 'TEST'\n\nStack :-\n");
}

TEST_F(ReaderLogTest, RunThatLoggedNothingLeavesNoFileButKeepsAnOldOne) {
  { ReaderLogFile file; }
  EXPECT_FALSE(fileExists(log()));
  writeFile(log(), "kept\n");
  { ReaderLogFile file; }
  EXPECT_EQ(readFile(log()), "kept\n");
}

}  // namespace
}  // namespace tavik::testing
