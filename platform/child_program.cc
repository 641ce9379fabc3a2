#include "platform/child_program.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/child_process.h"

namespace tavik {

namespace {

// Characters that change what a POSIX shell does with a line.
constexpr std::string_view kShellSpecial = "\"'\\|&;<>()$`*?[]{}~#!\n\r";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string commandInterpreter() {
  for (const char* name : {"COMSPEC", "SHELL"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "/bin/sh";
}

std::string expandCommandFormat(std::string_view format, const std::vector<std::string>& arguments) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
      if (next < arguments.size()) out += arguments[next];
      ++next;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

std::vector<std::string> plainCommandWords(std::string_view command) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < command.size()) {
    while (i < command.size() && isBlank(command[i])) ++i;
    size_t start = i;
    while (i < command.size() && !isBlank(command[i])) {
      if (kShellSpecial.find(command[i]) != std::string_view::npos) return {};
      ++i;
    }
    if (i > start) words.emplace_back(command.substr(start, i - start));
  }
  return words;
}

std::string shellQuote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  out += '\'';
  return out;
}

std::vector<std::string> commandForFile(std::string_view format, const std::string& fileName) {
  // "%s" stands for a word of its own here, so look at the format with the
  // placeholders taken out to decide whether a shell is needed.
  std::vector<std::string> words = plainCommandWords(expandCommandFormat(format, {}));
  bool plain = !words.empty();
  if (plain) {
    // Split the format itself so a file name with blanks stays one word.
    std::vector<std::string> out;
    bool fileUsed = false;
    size_t i = 0;
    while (i < format.size()) {
      while (i < format.size() && isBlank(format[i])) ++i;
      size_t start = i;
      while (i < format.size() && !isBlank(format[i])) ++i;
      if (i == start) break;
      std::vector<std::string> args;
      if (!fileUsed) args.push_back(fileName);
      std::string_view word = format.substr(start, i - start);
      if (word.find("%s") != std::string_view::npos) fileUsed = true;
      std::string expanded = expandCommandFormat(word, args);
      if (!expanded.empty()) out.push_back(std::move(expanded));
    }
    if (!out.empty()) return out;
  }
  std::string text = expandCommandFormat(format, {shellQuote(fileName)});
  if (plainCommandWords(text).empty() && text.find_first_not_of(" \t") == std::string::npos) return {};
  return {commandInterpreter(), "-c", text};
}

int runProgram(const std::vector<std::string>& argv, const ProgramRun& run) {
  if (argv.empty()) return -1;
  int input = -1;
  if (!run.standardInput.empty()) {
    input = ::open(run.standardInput.c_str(), O_RDONLY | O_CLOEXEC);
    if (input < 0) return -1;
  }
  // The child starts with the dispositions and mask a program expects, not
  // the reader's (its SIGINT flag handler, a blocked SIGWINCH).
  StartedChild child = startChild(argv, {.standardInput = input, .defaultSignals = true});
  if (input >= 0) ::close(input);
  if (child.pid < 0) return -1;
  int code = waitForChild(child.pid);
  // 127 is the shell's "not found": the program did not start either.
  return code == 127 ? -1 : code;
}

int runShellCommand(const std::string& command) {
  std::string shell = commandInterpreter();
  if (command.find_first_not_of(" \t") == std::string::npos) return runProgram({shell});
  return runProgram({shell, "-c", command});
}

}  // namespace tavik
