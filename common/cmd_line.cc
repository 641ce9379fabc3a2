/*
 * Walks argv switch by switch: parseArguments looks up each letter with find, lets the option's
 * parse say how much text it used, and ends the program through usage when either fails. Options
 * keep pointers to the argument text instead of copies, so argv's strings must outlive them.
 */
#include "common/cmd_line.h"

#include <cstdio>
#include <cstdlib>

#include "common/program_info.h"
#include "common/visible_text.h"

namespace tavik {

int CmdLineOption::parse(const char* text) {
  if (!takesArgument_) {
    value_ = "";
    return 0;
  }
  value_ = text;
  int consumed = 0;
  while (text[consumed] != '\0') ++consumed;
  return consumed;
}

CmdLineOption* CmdLine::find(char letter) const {
  for (CmdLineOption* option : options_) {
    if (option->letter() == letter) return option;
  }
  return nullptr;
}

void CmdLine::parseArguments(int& argc, char**& argv) {
  if (name_.empty() && argc > 0) name_ = programName(argv[0]);
  while (argc > 1 && argv[1][0] == '-') {
    --argc;
    ++argv;
    const char* at = argv[0] + 1;
    while (*at != '\0') {
      CmdLineOption* option = find(*at);
      if (option == nullptr) usage("Unknown switch", at);
      ++at;
      const char* text = at;
      // With "-o file" the letter ends its argument, so the next one becomes the text; "-ofile"
      // uses the rest of the same one. A final "-o" with nothing after it gets an empty text.
      if (option->takesArgument() && *at == '\0' && argc > 1) {
        --argc;
        ++argv;
        text = argv[0];
      }
      int consumed = option->parse(text);
      if (consumed < 0) usage("Invalid switch argument", text);
      // Text that parse leaves over is read as further letters: a switch without argument consumes
      // 0, so "-nv" goes on to v.
      at = text + consumed;
    }
  }
}

void CmdLine::usage(const char* message, const char* offending) const {
  std::printf("%s %s\nUsage :-\n%s <options> %s\nOptions are :-\n", message,
              visibleText(offending).c_str(), visibleText(name_).c_str(), argumentText_.c_str());
  for (CmdLineOption* option : options_) {
    std::printf("-%c %s\n", option->letter(), option->help().c_str());
  }
  std::fflush(stdout);
  std::exit(1);
}

}  // namespace tavik
