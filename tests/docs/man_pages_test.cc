// The manual pages: one per program and one for the files, each read by man
// without a warning, naming every option and command the program's --help
// lists, and installed by cmake --install with the programs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/docs/man_source.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavik::testing {
namespace {

const std::string kManDir = std::string(TAVIK_SOURCE_DIR) + "/man/";

struct Page {
  const char* file;
  const char* program;  // built program whose --help the page must cover, or null
};
const Page kPages[] = {
    {"tavbatch.1", "batch/tavbatch"}, {"tavexpir.1", "expire/tavexpir"},
    {"tavconv.1", "convert/tavconv"}, {"tavsetup.1", "setup/tavsetup"},
    {"tavik.1", "reader/tavik"},      {"tavlink.1", "link/tavlink"},
    {"tavik.ini.5", nullptr},
};

// The full path of a program found through PATH; fails the test otherwise.
std::string inPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string candidate = dir + "/" + name;
    if (!dir.empty() && fileExists(candidate)) return candidate;
  }
  ADD_FAILURE() << name << " is not installed (scripts/install-deps installs it)";
  return "/nonexistent/" + name;
}

// "\-" in roff source is a plain hyphen to a reader.
std::string withoutEscapedHyphens(const std::string& source) {
  std::string plain;
  for (std::size_t i = 0; i < source.size(); ++i) {
    if (source[i] == '\\' && i + 1 < source.size() && source[i + 1] == '-') continue;
    plain += source[i];
  }
  return plain;
}

// Options such as "-n" or "--help" in a usage text: a "-" or "--" at the
// start, after a blank, "[" or "|", followed by a letter, then letters and "-".
std::set<std::string> optionsNamedIn(const std::string& text) {
  auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
  std::set<std::string> options;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '-') continue;
    char before = i == 0 ? ' ' : text[i - 1];
    if (!(before == ' ' || before == '\t' || before == '\n' || before == '[' || before == '|')) continue;
    std::size_t j = i + 1;
    if (j < text.size() && text[j] == '-') ++j;
    if (j >= text.size() || !lower(text[j])) continue;
    while (j < text.size() && (lower(text[j]) || text[j] == '-')) ++j;
    options.insert(text.substr(i, j - i));
    i = j - 1;
  }
  return options;
}

// Commands such as "fetch" in a usage text: the bare words of a bracketed
// choice, "[fetch | send]".
std::set<std::string> commandsNamedIn(const std::string& text) {
  std::set<std::string> commands;
  for (std::size_t open = text.find('['); open != std::string::npos; open = text.find('[', open + 1)) {
    std::size_t close = text.find(']', open);
    if (close == std::string::npos) break;
    std::string choice = text.substr(open + 1, close - open - 1);
    if (choice.find('|') == std::string::npos) continue;
    std::istringstream words(choice);
    std::string word;
    while (words >> word) {
      bool bare = !word.empty();
      for (char c : word) bare = bare && c >= 'a' && c <= 'z';
      if (bare) commands.insert(word);
    }
  }
  return commands;
}

TEST(ManPages, ReadWithoutWarnings) {
  ProgramOptions options;
  options.environment = {{"MANWIDTH", "80"}, {"LC_ALL", "C.UTF-8"}};
  std::string man = inPath("man");
  for (const Page& page : kPages) {
    ProgramResult result = runProgram(man, {"--warnings", "-E", "UTF-8", "-l", kManDir + page.file}, options);
    EXPECT_EQ(result.exitCode, 0) << page.file << result.err;
    EXPECT_EQ(result.err, "") << page.file;
    EXPECT_NE(result.out.find("NAME"), std::string::npos) << page.file;
    EXPECT_NE(result.out.find("SEE ALSO"), std::string::npos) << page.file;
  }
}

// Every switch and option the program itself lists is described.
TEST(ManPages, DescribeEveryOptionTheHelpLists) {
  for (const Page& page : kPages) {
    if (page.program == nullptr) continue;
    std::string source = readFile(kManDir + page.file);
    std::string plain = withoutEscapedHyphens(source);
    ProgramResult help = runProgram(builtProgram(page.program), {"--help"});
    ASSERT_EQ(help.exitCode, 0) << page.program;
    std::set<std::string> options = optionsNamedIn(help.out);
    EXPECT_FALSE(options.empty()) << page.program;
    for (const std::string& name : options) {
      EXPECT_NE(plain.find(name), std::string::npos) << page.file << " lacks " << name;
    }
  }
}

// Every command the program itself lists is an entry of its page.
TEST(ManPages, DescribeEveryCommandTheHelpLists) {
  int commands = 0;
  for (const Page& page : kPages) {
    if (page.program == nullptr) continue;
    const std::set<std::string> entries = ManSource(readFile(kManDir + page.file)).entryNames();
    ProgramResult help = runProgram(builtProgram(page.program), {"--help"});
    ASSERT_EQ(help.exitCode, 0) << page.program;
    for (const std::string& name : commandsNamedIn(help.out)) {
      EXPECT_TRUE(entries.count(name)) << page.file << " has no entry for the command " << name;
      ++commands;
    }
  }
  EXPECT_GT(commands, 0);
}

TEST(ManPages, InstalledWithTheProgramsByCmakeInstall) {
  TempDir prefix;
  ProgramResult install = runProgram(inPath("cmake"), {"--install", TAVIK_BINARY_DIR, "--prefix", prefix.path()});
  ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
  for (const char* program : {"tavbatch", "tavexpir", "tavconv", "tavsetup", "tavik", "tavlink"}) {
    std::string installed = prefix.path() + "bin/" + program;
    EXPECT_TRUE(fileExists(installed)) << installed;
    EXPECT_EQ(runProgram(installed, {"--version"}).exitCode, 0) << installed;
  }
  for (const Page& page : kPages) {
    std::string name = page.file;
    std::string installed = prefix.path() + "share/man/man" + name.substr(name.size() - 1) + "/" + name;
    EXPECT_EQ(readFile(installed), readFile(kManDir + name)) << installed;
  }
}

}  // namespace
}  // namespace tavik::testing
