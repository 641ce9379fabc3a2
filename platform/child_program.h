#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavik {

// Running other programs: the user's editor, user programs, the shell
// escape and the mail transfer agent. Nothing here touches the terminal;
// callers that own the screen suspend and resume it around a run.

// The command interpreter: COMSPEC when set, else SHELL, else /bin/sh.
std::string commandInterpreter();

// A user's command format with each "%s" replaced by the next of
// `arguments` (an empty text once they run out); every other "%" is copied
// literally. The format is never handed to printf.
std::string expandCommandFormat(std::string_view format, const std::vector<std::string>& arguments);

// The words of a command line that needs no shell: words separated by
// blanks and tabs, none holding a character a POSIX shell would interpret
// (quotes, "$", "|", ";", redirections, globs ...; a leading
// assignment such as "A=b" is taken as a program name). Empty when the line needs
// a shell, or holds no word.
std::vector<std::string> plainCommandWords(std::string_view command);

// `text` as one word for the POSIX shell.
std::string shellQuote(std::string_view text);

// The argument vector that runs a user's command format on one file: the
// first "%s" is the file name and later ones vanish. A format that needs no
// shell runs directly, the file name staying one word whatever it holds;
// otherwise it runs as interpreter -c with the file name quoted. Empty for a
// format with no word.
std::vector<std::string> commandForFile(std::string_view format, const std::string& fileName);

struct ProgramRun {
  // Standard input from this file (empty: inherited).
  std::string standardInput;
};

// Runs argv (argv[0] looked up in PATH), standard streams inherited unless
// `run` says otherwise, and waits for it. Answers its exit status, 128 plus
// the signal number when a signal ended it, or -1 when it could not start.
int runProgram(const std::vector<std::string>& argv, const ProgramRun& run = {});

// Runs a command text through the command interpreter with "-c"; an empty
// text starts the interpreter interactively. Answers as runProgram.
int runShellCommand(const std::string& command);

}  // namespace tavik
