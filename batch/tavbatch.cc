#include <cstdio>

#include "batch/unbatcher.h"
#include "common/program_info.h"
#include "common/settings.h"

namespace {

// Built before main and destroyed by exit processing, fatal stops included,
// so tavik.ini is always written back.
tavik::Settings settings;

const char* const kPurpose = "unbatch news into group files";

const char* const kUsage =
    "Usage: tavbatch [-n] [-s] [-d] [-v]   (switches may be combined: -nv)\n"
    "Files every batch in NewsDir into the news base and deletes it.\n"
    "-n No posting - test only\n"
    "-s Do not check free disk space\n"
    "-d Do not check for duplicate articles\n"
    "-v Verbose mode\n";
}  // namespace

int main(int argc, char** argv) {
  if (tavik::answerHelpOrVersion(argc, argv, "tavbatch", kPurpose, kUsage)) {
    settings.setSaveAtExit(false);
    return 0;
  }
  std::fputs(tavik::programBanner("tavbatch", kPurpose).c_str(), stdout);
  tavik::Unbatcher unbatcher(settings);
  return unbatcher.run(argc, argv);
}
