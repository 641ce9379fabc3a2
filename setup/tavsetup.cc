/*
 * Answers a help or version request and returns 0; otherwise prints a banner, passes Setup the
 * arguments after the program name and returns its result.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "common/program_info.h"
#include "setup/setup.h"
#include "setup/setup_command_line.h"

int main(int argc, char** argv) {
  if (tavik::answerHelpOrVersion(argc, argv, "tavsetup", "set up a tavik installation",
                                 tavik::kSetupUsage)) {
    return 0;
  }
  std::printf("Tavsetup $Revision: 1.0 $ - set up a tavik installation\n");
  tavik::Setup setup;
  return setup.run(std::vector<std::string>(argv + 1, argv + argc));
}
