// The folders are layers: every #include of a product source names its own
// folder or one the table below allows, never a later layer, a sibling or
// test code; and each folder builds one library.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tavik::testing {
namespace {

namespace fs = std::filesystem;

// The layers in order, each with the units it may include besides itself.
// A unit is a source folder (its sub-folders belong to it), except that
// platform's terminal part (platform/terminal_*) is a unit of its own: only
// the programs with a screen may use it.
struct Layer {
  const char* unit;
  std::vector<std::string> mayUse;
};
const Layer kLayers[] = {
    {"platform", {}},
    {"terminal", {"platform"}},
    {"common", {"platform"}},
    {"newsbase", {"platform", "common"}},
    {"message", {"platform", "common"}},
    {"mail", {"platform", "common", "newsbase", "message"}},
    {"queue", {"platform", "common", "message"}},
    {"ui", {"platform", "terminal", "common"}},
    {"batch", {"platform", "common", "newsbase"}},
    {"expire", {"platform", "common", "newsbase"}},
    {"convert", {"platform", "common", "newsbase"}},
    {"setup", {"platform", "common", "newsbase"}},
    {"link", {"platform", "common", "newsbase", "message", "mail", "queue"}},
    {"reader", {"platform", "terminal", "common", "newsbase", "message", "mail", "queue", "ui"}},
};

const Layer* layerOf(const std::string& unit) {
  for (const Layer& layer : kLayers) {
    if (unit == layer.unit) return &layer;
  }
  return nullptr;
}

// The unit a path from the project root belongs to ("platform/terminal_keys.h"
// is "terminal", "reader/compose/x.h" is "reader"); empty when the path
// names no product folder.
std::string unitOf(const std::string& path) {
  std::size_t slash = path.find('/');
  if (slash == std::string::npos || slash == 0) return "";
  std::string folder = path.substr(0, slash);
  if (folder == "platform" && fs::path(path).filename().string().rfind("terminal_", 0) == 0)
    return "terminal";
  if (folder == "terminal" || layerOf(folder) == nullptr) return "";
  return folder;
}

// How a unit is named in a message.
std::string shown(const std::string& unit) {
  return unit == "terminal" ? "platform/terminal_*" : unit;
}

// What is wrong with one include line of the product file at path (from
// the project root), or empty when it is allowed. Includes of system
// headers (<...> naming no product folder) are allowed.
std::string includeProblem(const std::string& path, char delimiter, const std::string& target) {
  const std::string unit = unitOf(path);
  const std::string first = target.substr(0, target.find('/'));
  if (first == "tests") return "product code may not include test code";
  const std::string used = unitOf(target);
  if (used.empty()) {
    if (delimiter == '<') return "";
    return "names no product folder (include from the project root: \"folder/file.h\")";
  }
  if (used == unit) return "";
  const Layer* layer = layerOf(unit);
  if (layer == nullptr) return "the including file is in no product folder";
  if (std::find(layer->mayUse.begin(), layer->mayUse.end(), used) != layer->mayUse.end()) return "";
  return shown(unit) + " may not use " + shown(used);
}

// Skips blanks and tabs from at.
std::size_t skipBlanks(const std::string& line, std::size_t at) {
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  return at;
}

// Whether line is an include directive ("  #  include <x>" too); gives the
// delimiter ('"' or '<') and the name between it and its closing one.
bool parseInclude(const std::string& line, char* delimiter, std::string* target) {
  std::size_t at = skipBlanks(line, 0);
  if (at >= line.size() || line[at] != '#') return false;
  at = skipBlanks(line, at + 1);
  if (line.compare(at, 7, "include") != 0) return false;
  at = skipBlanks(line, at + 7);
  if (at >= line.size() || (line[at] != '"' && line[at] != '<')) return false;
  *delimiter = line[at];
  std::size_t end = line.find(*delimiter == '"' ? '"' : '>', at + 1);
  if (end == std::string::npos) return false;
  *target = line.substr(at + 1, end - at - 1);
  return true;
}

// Every forbidden include of one file's text, as "path:line: text: why".
std::vector<std::string> includeProblems(const std::string& path, const std::string& text) {
  std::vector<std::string> problems;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    char delimiter = 0;
    std::string target;
    if (!parseInclude(line, &delimiter, &target)) continue;
    std::string why = includeProblem(path, delimiter, target);
    if (!why.empty())
      problems.push_back(path + ":" + std::to_string(number) + ": " + line + ": " + why);
  }
  return problems;
}

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

const fs::path kSourceDir = TAVIK_SOURCE_DIR;

// The product folders of the tree (the terminal part lives in platform/).
std::vector<std::string> sourceFolders() {
  std::vector<std::string> folders;
  for (const Layer& layer : kLayers) {
    if (std::string(layer.unit) != "terminal" && fs::is_directory(kSourceDir / layer.unit))
      folders.push_back(layer.unit);
  }
  return folders;
}

TEST(IncludeLayers, TheTableOnlyUsesEarlierLayers) {
  std::set<std::string> earlier;
  for (const Layer& layer : kLayers) {
    for (const std::string& used : layer.mayUse)
      EXPECT_TRUE(earlier.count(used)) << layer.unit << " uses " << used;
    earlier.insert(layer.unit);
  }
}

TEST(IncludeLayers, ForbiddenIncludesAreNamedWithFileAndLine) {
  const struct {
    const char* path;
    const char* line;
    const char* why;  // empty: allowed
  } cases[] = {
      {"reader/tavik.cc", "#include \"ui/window.h\"", ""},
      {"reader/compose/draft.cc", "#include \"reader/compose/draft.h\"", ""},
      {"reader/tavik.cc", "#include \"platform/terminal_keys.h\"", ""},
      {"ui/screen.cc", "  #  include \"common/settings.h\"  // why", ""},
      {"platform/terminal_writer.cc", "#include \"platform/file.h\"", ""},
      {"batch/tavbatch.cc", "#include <archive.h>", ""},
      {"link/sender.cc", "#include \"queue/queue_entry.h\"", ""},
      {"mail/mail_index.cc", "#include \"newsbase/index_entry.h\"", ""},
      {"common/settings.cc", "#include \"newsbase/active_file.h\"", "common may not use newsbase"},
      {"message/mime_message.cc", "#include \"newsbase/index_entry.h\"",
       "message may not use newsbase"},
      {"newsbase/history_file.cc", "#include \"message/header_fields.h\"",
       "newsbase may not use message"},
      {"queue/queue_entry.cc", "#include \"mail/mail_index.h\"", "queue may not use mail"},
      {"queue/queue_entry.cc", "#include \"newsbase/index_entry.h\"", "queue may not use newsbase"},
      {"mail/mail_index.cc", "#include \"queue/queue_entry.h\"", "mail may not use queue"},
      {"ui/window.cc", "#include \"message/mime_message.h\"", "ui may not use message"},
      {"ui/window.cc", "#include \"reader/reader_app.h\"", "ui may not use reader"},
      {"expire/expirer.cc", "#include \"batch/unbatcher.h\"", "expire may not use batch"},
      {"link/tavlink.cc", "#include \"reader/compose/draft.h\"", "link may not use reader"},
      {"setup/setup.cc", "#include \"ui/window.h\"", "setup may not use ui"},
      {"batch/unbatcher.cc", "#include \"platform/terminal_keys.h\"",
       "batch may not use platform/terminal_*"},
      {"platform/file.cc", "#include \"platform/terminal_device.h\"",
       "platform may not use platform/terminal_*"},
      {"platform/terminal_keys.cc", "#include \"ui/key_names.h\"",
       "platform/terminal_* may not use ui"},
      {"ui/window.cc", "#include <reader/reader_app.h>", "ui may not use reader"},
      {"reader/tavik.cc", "#include \"tests/support/temp_dir.h\"", "test code"},
      {"reader/tavik.cc", "#include \"window.h\"", "names no product folder"},
      {"reader/tavik.cc", "#include \"../ui/window.h\"", "names no product folder"},
      {"reader/tavik.cc", "#include \"bench/bench_text.h\"", "names no product folder"},
  };
  for (const auto& c : cases) {
    std::string text = std::string("// a file\n\n") + c.line + "\n";
    std::vector<std::string> problems = includeProblems(c.path, text);
    if (*c.why == '\0') {
      EXPECT_EQ(problems, std::vector<std::string>{}) << c.path << ": " << c.line;
      continue;
    }
    ASSERT_EQ(problems.size(), 1u) << c.path << ": " << c.line;
    EXPECT_EQ(problems[0].rfind(std::string(c.path) + ":3: " + c.line + ": ", 0), 0u)
        << problems[0];
    EXPECT_NE(problems[0].find(c.why), std::string::npos) << problems[0];
  }
}

TEST(IncludeLayers, NoProductSourceIncludesALaterLayerASiblingOrTests) {
  std::vector<std::string> problems;
  for (const std::string& folder : sourceFolders()) {
    int files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kSourceDir / folder)) {
      const fs::path& path = entry.path();
      if (!entry.is_regular_file() || (path.extension() != ".cc" && path.extension() != ".h"))
        continue;
      ++files;
      std::string relative = fs::relative(path, kSourceDir).generic_string();
      for (std::string& problem : includeProblems(relative, fileText(path)))
        problems.push_back(std::move(problem));
    }
    EXPECT_GT(files, 0) << folder << " has no sources under " << kSourceDir;
  }
  EXPECT_TRUE(problems.empty()) << joined(problems);
}

// The first argument of the call command(...) in a CMake line, or empty.
std::string firstArgument(const std::string& line, const std::string& command) {
  std::size_t at = line.find(command);
  if (at == std::string::npos) return "";
  if (at > 0 && (std::isalnum(static_cast<unsigned char>(line[at - 1])) || line[at - 1] == '_'))
    return "";
  at = skipBlanks(line, at + command.size());
  if (at >= line.size() || line[at] != '(') return "";
  at = skipBlanks(line, at + 1);
  std::size_t end = at;
  while (end < line.size() &&
         (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_'))
    ++end;
  return line.substr(at, end - at);
}

// The libraries a folder's CMakeLists.txt files (its sub-folders' included)
// define: tavik_library(name ...) builds tavik_name.
std::set<std::string> librariesOf(const std::string& folder) {
  std::set<std::string> libraries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kSourceDir / folder)) {
    if (entry.path().filename() != "CMakeLists.txt") continue;
    std::istringstream lines(fileText(entry.path()));
    std::string line;
    while (std::getline(lines, line)) {
      line = line.substr(0, line.find('#'));
      std::string name = firstArgument(line, "add_library");
      if (!name.empty()) libraries.insert(name);
      name = firstArgument(line, "tavik_library");
      if (!name.empty()) libraries.insert("tavik_" + name);
    }
  }
  return libraries;
}

// tavik_<folder>, and in platform/ at most the terminal part, which keeps
// tinfo away from the programs without a screen.
TEST(LibraryTargets, EveryFolderBuildsOneLibrary) {
  for (const std::string& folder : sourceFolders()) {
    if (!fs::exists(kSourceDir / folder / "CMakeLists.txt")) continue;
    std::set<std::string> libraries = librariesOf(folder);
    EXPECT_EQ(libraries.count("tavik_" + folder), 1u) << folder;
    libraries.erase("tavik_" + folder);
    if (folder == "platform") {
      libraries.erase("tavik_terminal");
    }
    EXPECT_EQ(libraries, std::set<std::string>{}) << folder << " builds more than one library";
  }
}

}  // namespace
}  // namespace tavik::testing
