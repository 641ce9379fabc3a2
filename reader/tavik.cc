// tavik: the interactive news and mail reader.

#include "common/program_info.h"
#include "reader/reader_app.h"

namespace {

const char* const kUsage =
    "Usage: tavik [-m]\n"
    "Reads the news base and the mail of tavik.ini in full screen.\n"
    "-m (or /m) as the first argument: monochrome colours\n";

}  // namespace

int main(int argc, char** argv) {
  // Answered before the reader builds its settings, so nothing is written.
  if (tavik::answerHelpOrVersion(argc, argv, "tavik", "read news and mail", kUsage)) return 0;
  return tavik::tavikMain(argc, argv);
}
