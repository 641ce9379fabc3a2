#pragma once

#include <string>
#include <string_view>

namespace tavik {

// The version every program of the suite reports: with --version, in its
// banner, in the reader's About box and in the X-Mailer line it writes.
extern const char* const kSuiteVersion;

// The banner line a command-line program prints first: its name with a
// capital, the suite's version and its purpose, ending in "\n":
// "Tavbatch 1.0 - unbatch news into group files\n".
std::string programBanner(std::string_view name, std::string_view purpose);

// Answers "--help" and "--version" before anything else reads the command
// line: when one of them is among the arguments (the first of the two wins;
// a "--" argument ends the search), prints to standard output either the
// help text ("name - purpose", a blank line, usage, then the two options)
// or the version line, and returns true; the caller then ends with exit
// code 0 without touching any file. usage is the program's own text, each
// line ending in "\n".
bool answerHelpOrVersion(int argc, char* const* argv, std::string_view name,
                         std::string_view purpose, std::string_view usage);

// The name a program was started under, without its directory: a usage
// message names "tavbatch", not the path of the build.
std::string programName(const char* argv0);

}  // namespace tavik
