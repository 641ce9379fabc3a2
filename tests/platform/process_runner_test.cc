/*
 * Starts real shell commands and checks how their end is reported. A normal exit gives its own
 * status, a death by signal gives 128 plus the signal number, and a program that cannot start
 * gives an error text with started false.
 */
#include "platform/process_runner.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <sstream>

#include "platform/child_program.h"
#include "tests/support/temp_dir.h"

namespace tavik {
namespace {

TEST(RunProcess, GivesTheTextOnStandardInputAndAnswersTheExitStatus) {
  testing::TempDir dir;
  std::string out = dir.path() + "out";
  // After -c and the script, sh takes the next argument as $0, so the path needs no quoting inside
  // the script.
  ProcessResult result = runProcess({"sh", "-c", "cat > \"$0\"; exit 4", out}, "line one\nline two\n");
  EXPECT_TRUE(result.started) << result.error;
  EXPECT_EQ(result.exitCode, 4);
  std::ifstream file(out);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str(), "line one\nline two\n");

  result = runProcess({"sh", "-c", "kill -TERM $$"}, "");
  EXPECT_TRUE(result.started);
  EXPECT_EQ(result.exitCode, 128 + SIGTERM);
}

TEST(RunProcess, AChildThatReadsNothingDoesNotStopTheWriter) {
  // 4 << 20 is 4 MiB, more than a pipe holds by default, and true exits without reading it.
  ProcessResult result = runProcess({"true"}, std::string(4 << 20, 'x'));
  EXPECT_TRUE(result.started);
  EXPECT_EQ(result.exitCode, 0);
}

TEST(RunProcess, AProgramThatCannotStartIsReportedNotRun) {
  ProcessResult missing = runProcess({"/nonexistent/sendmail", "-t"}, "text");
  EXPECT_FALSE(missing.started);
  EXPECT_NE(missing.error.find("No such file"), std::string::npos) << missing.error;
  ProcessResult none = runProcess({}, "text");
  EXPECT_FALSE(none.started);
  EXPECT_FALSE(none.error.empty());
}

// The reader ignores or catches signals a user's program must get as usual.
TEST(RunProgram, TheChildGetsDefaultSignalsWhateverTheCallerIgnores) {
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  // An ignored signal stays ignored across exec, so without a reset in the child the shell would
  // survive its own kill and exit with 0.
  sigaction(SIGINT, &ignore, &old);
  int status = runProgram({"sh", "-c", "kill -INT $$; exit 0"});
  sigaction(SIGINT, &old, nullptr);
  EXPECT_EQ(status, 128 + SIGINT);
}

}  // namespace
}  // namespace tavik
