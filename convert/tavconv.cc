#include <cstdio>

#include "common/program_info.h"
#include "common/settings.h"
#include "convert/converter.h"

namespace {

// Built before main and destroyed by exit processing, fatal stops included,
// so tavik.ini is always written back.
tavik::Settings settings;

const char* const kPurpose = "convert newsbase from SNEWS format to TAVIK format";

const char* const kUsage =
    "Usage: tavconv [any argument]\n"
    "Builds the native index (.cdx) of every group of a news base kept in the\n"
    "SNEWS layout from its group file and its .idx index. Any argument lists\n"
    "every record written.\n";
}  // namespace

int main(int argc, char** argv) {
  if (tavik::answerHelpOrVersion(argc, argv, "tavconv", kPurpose, kUsage)) {
    settings.setSaveAtExit(false);
    return 0;
  }
  std::fputs(tavik::programBanner("tavconv", kPurpose).c_str(), stdout);
  tavik::Converter converter(settings);
  return converter.run(argc, argv);
}
