/*
 * Starts the expire program: a request for help or version is answered and ends it with 0, while
 * any other command line prints the banner and goes to an Expirer, whose result becomes the exit
 * status.
 */
#include <cstdio>

#include "common/program_info.h"
#include "common/settings.h"
#include "expire/expirer.h"

namespace {

// Built before main and destroyed by exit processing, fatal stops included,
// so tavik.ini is always written back.
tavik::Settings settings;

const char* const kPurpose = "delete old news from group files";

const char* const kUsage =
    "Usage: tavexpir [-n] [-vv..] [<archive file>] <days> [<group> ...] [<days> <group> ...]\n"
    "Deletes the news older than <days> from the groups named after it\n"
    "(\"comp.lang.*\"; \"*\" for every group; -1 means do not expire).\n"
    "A number at the end applies to every group not named yet; the first\n"
    "number that names a group decides. The group name \"history\" cuts\n"
    "the transport's history file in HistDir to that many days.\n"
    "-n     change nothing, for test purposes (must come first)\n"
    "-v     progress; -vv every history decision; -vvv also keeps the\n"
    "       temporary files of -n\n"
    "<archive file> collects all expired text.\n";

}  // namespace

int main(int argc, char** argv) {
  if (tavik::answerHelpOrVersion(argc, argv, "tavexpir", kPurpose, kUsage)) {
    // A plain answer should leave tavik.ini as it is, so the write-back is switched off here,
    // before the return leads to exit processing and the destruction of settings.
    settings.setSaveAtExit(false);
    return 0;
  }
  std::fputs(tavik::programBanner("tavexpir", kPurpose).c_str(), stdout);
  tavik::Expirer expirer(settings);
  return expirer.run(argc, argv);
}
