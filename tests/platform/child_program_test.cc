/*
 * Checks how a command line holding %s becomes an argument vector, and how such a vector runs as a
 * child process. The early tests only compare strings and vectors; the later ones start real
 * programs such as sh and cat. COMSPEC and SHELL belong to the whole process, so tests that set
 * them unset them at their end.
 */
#include "platform/child_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/child_process.h"
#include "tests/support/temp_dir.h"

namespace tavik {
namespace {

TEST(ExpandCommandFormat, FillsPlaceholdersInOrderAndCopiesOtherPercentSigns) {
  // A placeholder without an argument becomes empty, so the third case ends in two spaces. A
  // doubled percent sign is no escape: in "%s%%s" the first % is copied and the second begins the
  // next %s, giving x%y.
  struct Case {
    const char* format;
    std::vector<std::string> args;
    const char* expected;
  } cases[] = {
      {"vi %s", {"post.tmp"}, "vi post.tmp"},
      {"edit", {"post.tmp"}, "edit"},
      {"a %s %s %s", {"x"}, "a x  "},
      {"100%d %n %", {"x"}, "100%d %n %"},
      {"%s%%s", {"x", "y"}, "x%y"},
  };
  for (const Case& c : cases) EXPECT_EQ(expandCommandFormat(c.format, c.args), c.expected) << c.format;
}

TEST(CommandForFile, RunsWithoutAShellWhereTheLineAllowsIt) {
  using V = std::vector<std::string>;
  EXPECT_EQ(commandForFile("vi %s", "my post.tmp"), (V{"vi", "my post.tmp"}));
  EXPECT_EQ(commandForFile("  emacs  -nw   %s ", "p"), (V{"emacs", "-nw", "p"}));
  EXPECT_EQ(commandForFile("lp", "article.tmp"), (V{"lp"}));
  // Placeholders left without a value add no empty arguments.
  EXPECT_EQ(commandForFile("prog %s %s %s", "article.tmp"), (V{"prog", "article.tmp"}));
  EXPECT_EQ(commandForFile("--file=%s", "a"), (V{"--file=a"}));
  EXPECT_TRUE(commandForFile("   ", "a").empty());
}

TEST(CommandForFile, QuotesTheFileNameWhenAShellIsNeeded) {
  setenv("COMSPEC", "/bin/sh", 1);
  auto argv = commandForFile("cat %s | wc -l > out", "it's; rm -rf x");
  ASSERT_EQ(argv.size(), 3u);
  EXPECT_EQ(argv[1], "-c");
  // The quote in the name ends the quoted text, follows as \' and starts it again, so the shell
  // takes the semicolon as part of the name.
  EXPECT_EQ(argv[2], "cat 'it'\\''s; rm -rf x' | wc -l > out");
  unsetenv("COMSPEC");
}

TEST(CommandInterpreter, PrefersComspecThenShell) {
  setenv("COMSPEC", "/bin/dash", 1);
  setenv("SHELL", "/bin/bash", 1);
  EXPECT_EQ(commandInterpreter(), "/bin/dash");
  unsetenv("COMSPEC");
  EXPECT_EQ(commandInterpreter(), "/bin/bash");
  unsetenv("SHELL");
  EXPECT_EQ(commandInterpreter(), "/bin/sh");
}

TEST(RunProgram, AnswersExitStatusSignalAndStartFailure) {
  EXPECT_EQ(runProgram({"true"}), 0);
  EXPECT_EQ(runProgram({"sh", "-c", "exit 3"}), 3);
  // The shell signals itself; SIGTERM is 15, so the answer is 143.
  EXPECT_EQ(runProgram({"sh", "-c", "kill -TERM $$"}), 128 + 15);
  EXPECT_EQ(runProgram({"/nonexistent/program"}), -1);
  EXPECT_EQ(runProgram({}), -1);
}

TEST(WaitForChildEnd, KeepsAnExitStatusAboveAHundredAndTwentyEightApartFromASignal) {
  struct Case {
    const char* script;
    int exitCode;
    int signal;
  } cases[] = {{"exit 0", 0, 0}, {"exit 143", 143, 0}, {"kill -TERM $$", -1, 15}};
  // runProgram's 128 + signal would make the last two cases both 143; here a signal leaves
  // exitCode at -1.
  for (const Case& c : cases) {
    StartedChild child = startChild({"sh", "-c", c.script});
    ASSERT_GT(child.pid, 0) << c.script;
    ChildEnd end = waitForChildEnd(child.pid);
    EXPECT_EQ(end.exitCode, c.exitCode) << c.script;
    EXPECT_EQ(end.signal, c.signal) << c.script;
  }
}

TEST(RunProgram, FeedsStandardInputFromAFile) {
  testing::TempDir dir;
  std::string in = dir.path() + "in";
  std::string out = dir.path() + "out";
  std::ofstream(in) << "hello\n";
  // The word after the script becomes the shell's $0, which keeps the path out of the script text.
  EXPECT_EQ(runProgram({"sh", "-c", "cat > \"$0\"", out}, {.standardInput = in}), 0);
  std::ifstream f(out);
  std::string line;
  std::getline(f, line);
  EXPECT_EQ(line, "hello");
  EXPECT_EQ(runProgram({"cat"}, {.standardInput = dir.path() + "missing"}), -1);
}

TEST(RunShellCommand, RunsTheTextThroughTheInterpreter) {
  // SHELL counts only while COMSPEC is unset.
  setenv("SHELL", "/bin/sh", 1);
  EXPECT_EQ(runShellCommand("test 2 -gt 1 && exit 5"), 5);
  unsetenv("SHELL");
}

}  // namespace
}  // namespace tavik
