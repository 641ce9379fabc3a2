#include "expire/expirer.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "expire/history_stretches.h"
#include "expire/early_expiries.h"
#include "expire/egroup.h"
#include "expire/expire_command_line.h"
#include "expire/expire_report.h"
#include "expire/expire_run.h"
#include "expire/group_expiry.h"
#include "expire/history_pass.h"
#include "expire/transport_history.h"
#include "newsbase/group_repair.h"
#include "platform/environment.h"
#include "platform/lingering_files.h"

namespace tavik {

int Expirer::run(int argc, char** argv) {
  ExpireRun run(settings_);
  std::vector<std::string> arguments = parseExpireSwitches(argc, argv, run);
  if (settings_.validate()) {
    std::printf("Please run tavsetup\n");
    return 1;
  }
  EGroupList groups(settings_.baseDir, !run.update);
  run.groups = &groups;
  if (run.update) {
    // Before the history pass writes it out as a whole line.
    cutPartialHistoryLine(settings_.baseDir.path("history.snw"));
    const bool interrupted = expiryMarkPresent(settings_.baseDir.value());
    bringNewsBaseIntoStep(groups, settings_.baseDir.value(), settings_.snewsCompat.value() != 0,
                          interrupted);
    // From here until the active file is written, a stop leaves the news
    // base half expired; the mark tells the next writer.
    setExpiryMark(settings_.baseDir.value());
  }
  assignDays(arguments, run);
  std::fflush(stdout);

  const int64_t now = currentTime();
  // The groups' rewrites begin at once, on the cutoffs the pass is
  // expected to find, and run beside it.
  HistoryStretches stretches;
  if (run.verbose < 2) stretches = readHistoryStretches(run, now);
  std::unique_ptr<EarlyExpiries> early;
  if (run.anyGroup && run.update && run.archiveName.empty() && !run.verbose && stretches.usable()) {
    early = std::make_unique<EarlyExpiries>(run, groups, stretches.cutoffs(groups));
  }
  historyPass(run, now, &stretches);

  if (run.anyGroup) {
    ExpireReport report(run.verbose);
    report.printHeading();
    for (int i = 0; i < groups.count(); ++i) {
      EGroup& group = *groups.at(i);
      report.beginGroup(group);
      report.endGroup(expireGroup(run, group, early ? early->take(i) : nullptr));
    }
    report.printTotals();
  }
  early.reset();
  if (run.update) {
    run.writeActive();
    clearExpiryMark(settings_.baseDir.value());
  }
  if (run.historyDays >= 0) {
    pruneKa9qHistory(run);
    run.syncRenamed();
  }
  std::fflush(stdout);
  endLingering();
  return 0;
}

}  // namespace tavik
