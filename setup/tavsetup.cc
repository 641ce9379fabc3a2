/*
 * Starts tavsetup: a request for help or the version ends it with 0; otherwise it prints the
 * banner, and the result of Setup::run becomes the exit code.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "common/program_info.h"
#include "setup/setup.h"
#include "setup/setup_command_line.h"

namespace {

const char* const kPurpose = "set up a tavik installation";

}  // namespace

int main(int argc, char** argv) {
  if (tavik::answerHelpOrVersion(argc, argv, "tavsetup", kPurpose, tavik::kSetupUsage)) {
    return 0;
  }
  std::fputs(tavik::programBanner("tavsetup", kPurpose).c_str(), stdout);
  tavik::Setup setup;
  return setup.run(std::vector<std::string>(argv + 1, argv + argc));
}
