/*
 * Gives the suite's programs one way to present themselves: a banner line, replies to --help and
 * --version, and the name they were started under. The banner and the version reply draw on the
 * same version string, and nothing is remembered between calls.
 */
#include "common/program_info.h"

#include <cstdio>
#include <cstring>

namespace tavik {

const char* const kSuiteVersion = "1.0";

std::string programBanner(std::string_view name, std::string_view purpose) {
  std::string line(name);
  if (!line.empty() && line[0] >= 'a' && line[0] <= 'z')
    line[0] = static_cast<char>(line[0] - 'a' + 'A');
  line += " ";
  line += kSuiteVersion;
  line += " - ";
  line += purpose;
  line += "\n";
  return line;
}

bool answerHelpOrVersion(int argc, char* const* argv, std::string_view name,
                         std::string_view purpose, std::string_view usage) {
  // Starts after the program name and compares whole arguments, so "--help=x" is passed over.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return false;
    if (std::strcmp(argv[i], "--version") == 0) {
      // The length is passed along because a string view need not end in a NUL.
      std::printf("%.*s (tavik) %s\n", static_cast<int>(name.size()), name.data(), kSuiteVersion);
      std::fflush(stdout);
      return true;
    }
    if (std::strcmp(argv[i], "--help") == 0) {
      std::printf("%.*s - %.*s\n\n%.*s", static_cast<int>(name.size()), name.data(),
                  static_cast<int>(purpose.size()), purpose.data(),
                  static_cast<int>(usage.size()), usage.data());
      std::printf("--help    show this text and exit\n"
                  "--version show the version and exit\n"
                  "See man %.*s for more.\n",
                  static_cast<int>(name.size()), name.data());
      std::fflush(stdout);
      return true;
    }
  }
  return false;
}

std::string programName(const char* argv0) {
  if (argv0 == nullptr || *argv0 == '\0') return "";
  // "/usr/bin/tavbatch/" first loses its last slash and then its directories, leaving "tavbatch";
  // a lone "/" stays as it is.
  std::string_view path(argv0);
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  std::size_t slash = path.rfind('/');
  if (slash != std::string_view::npos && slash + 1 < path.size()) path.remove_prefix(slash + 1);
  return std::string(path);
}

}  // namespace tavik
