// --help, --version and the banner of every program, and the name a usage names.

#include "common/program_info.h"

#include <gtest/gtest.h>

#include "tests/support/news_base.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tree_snapshot.h"

namespace tavik::testing {
namespace {

// A trailing slash is ignored, so "dir/tavik/" still gives "tavik". A path without any name in it
// comes back unchanged.
TEST(ProgramName, DropsTheDirectory) {
  const struct {
    const char* argv0;
    const char* name;
  } cases[] = {
      {"/home/u/build/batch/tavbatch", "tavbatch"},
      {"./tavexpir", "tavexpir"},
      {"tavconv", "tavconv"},
      {"dir/tavik/", "tavik"},
      {"/", "/"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(programName(c.argv0), c.name) << c.argv0;
}

// The path locates the executable for NewsBase::run(); the name is what its output must begin
// with.
struct Program {
  const char* path;
  const char* name;
};
const Program kPrograms[] = {
    {"batch/tavbatch", "tavbatch"}, {"expire/tavexpir", "tavexpir"}, {"convert/tavconv", "tavconv"},
    {"setup/tavsetup", "tavsetup"}, {"reader/tavik", "tavik"},
};

// Answered before any argument is read as a switch, a file name or a
// group, on standard output with exit code 0, and nothing of the
// installation changes (no tavik.ini rewrite, no archive named "--help").
TEST(HelpAndVersion, EveryProgramAnswersFirstAndTouchesNothing) {
  // The requests put the option first, after another switch, and next to its rival. In the last
  // row --version comes before --help, so the version is expected.
  const struct {
    std::vector<std::string> args;
    bool help;
  } requests[] = {
      {{"--help"}, true},
      {{"--version"}, false},
      {{"-n", "--help"}, true},
      {{"-x", "10", "--version", "--help"}, false},
  };
  NewsBase base;
  // The added comment must be in place before the snapshot. A program that rewrote the file
  // without keeping it would then show up as a difference.
  writeFile(base.root() + "tavik.ini", readFile(base.root() + "tavik.ini") + "# a comment\n");
  TreeSnapshot before = snapshotTree(base.root());
  for (const Program& program : kPrograms) {
    for (const auto& request : requests) {
      std::string shown = std::string(program.name) + " " + request.args.front();
      ProgramOptions options;
      // Running inside the tree means that a file wrongly created under a relative name such as
      // "--help" appears in the snapshot.
      options.workingDirectory = base.root();
      ProgramResult result = base.run(program.path, request.args, options);
      EXPECT_EQ(result.exitCode, 0) << shown << result.out << result.err;
      EXPECT_EQ(result.err, "") << shown;
      std::string first = std::string(program.name) + (request.help ? " - " : " (tavik) ");
      // A search limited to offset 0 tests whether the output starts with this text.
      EXPECT_EQ(result.out.rfind(first, 0), 0u) << shown << "\n" << result.out;
      if (request.help) {
        EXPECT_NE(result.out.find("Usage: " + std::string(program.name)), std::string::npos)
            << result.out;
        EXPECT_NE(result.out.find("--version"), std::string::npos) << result.out;
      } else {
        EXPECT_EQ(result.out, first + kSuiteVersion + "\n");
      }
      // Compared after each run, so that a failure names the program and option that changed the
      // tree.
      EXPECT_EQ(snapshotTree(base.root()), before) << shown;
    }
  }
}

// The first line of every command-line program is its banner, carrying the
// version that --version prints; an installation without tavik.ini stops
// right after it and creates nothing.
TEST(ProgramBanner, EveryProgramStartsWithItsBanner) {
  const struct {
    const char* path;
    const char* name;
    const char* purpose;
  } cases[] = {
      {"batch/tavbatch", "Tavbatch", "unbatch news into group files"},
      {"expire/tavexpir", "Tavexpir", "delete old news from group files"},
      {"convert/tavconv", "Tavconv", "convert newsbase from SNEWS format to TAVIK format"},
      {"setup/tavsetup", "Tavsetup", "set up a tavik installation"},
      {"link/tavlink", "Tavlink", "fetch news and send the queue"},
  };
  TempDir home;
  for (const auto& c : cases) {
    ProgramOptions options;
    options.environment = {{"TAVIK", home.path()}, {"HOME", home.path()}};
    options.unsetEnvironment = {"SNEWS"};
    options.workingDirectory = home.path();
    ProgramResult result = runProgram(builtProgram(c.path), {}, options);
    std::string banner = std::string(c.name) + " " + kSuiteVersion + " - " + c.purpose + "\n";
    EXPECT_EQ(result.out.substr(0, banner.size()), banner) << c.path << "\n" << result.out;
    EXPECT_EQ(result.exitCode, 1) << c.path;
  }
  EXPECT_EQ(snapshotTree(home.path()), TreeSnapshot{});
}

// The conversion really runs here, which shows that the word was taken as an argument and not as a
// request for help.
TEST(HelpAndVersion, AfterDoubleDashIsAnArgument) {
  NewsBase base;
  ProgramResult result = base.run("convert/tavconv", {"--", "--help"});
  EXPECT_EQ(result.out.find("Usage:"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Conversion complete"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace tavik::testing
