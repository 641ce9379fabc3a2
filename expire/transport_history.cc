/*
 * Finds the line equal to run.kaCutId and keeps the file from that line's offset to its end. The
 * kept tail goes to a temporary file, which is finished on disk before renameFiles puts it in
 * place. Without update the search still runs, so a missing message stops a trial run too.
 */
#include "expire/transport_history.h"

#include <cstdio>
#include <string>

#include "common/checked_file.h"
#include "common/fatal.h"
#include "common/visible_text.h"
#include "platform/file.h"

namespace tavik {
namespace {

constexpr std::size_t kLineLimit = 1023;

// Lets CR LF and LF files match alike: "<a@b>\r\n" becomes "<a@b>".
std::string cutAtLineEnd(const std::string& line) {
  std::size_t end = line.find_first_of("\r\n");
  return end == std::string::npos ? line : line.substr(0, end);
}

}  // namespace

void pruneKa9qHistory(ExpireRun& run) {
  if (run.kaCutId.empty()) fatal("History would be pruned to nothing - history prune abandoned");
  if (run.verbose) {
    std::printf("Expiring KA9Q history file to %d days, message %s\n", run.historyDays,
                visibleText(run.kaCutId).c_str());
  }
  const std::string path = run.settings.histDir.path("history");
  CheckedFile history;
  history.open(path, "rb", "KA9Q history file");
  std::string line;
  int64_t start = 0;
  bool found = false;
  for (;;) {
    // Taken before the read, so start is where the matching line begins: after lines of 20 and 30
    // bytes it is 50.
    start = history->tell();
    if (!history->readLine(line, kLineLimit)) break;
    if (cutAtLineEnd(line) == run.kaCutId) {
      found = true;
      break;
    }
  }
  if (!found) fatal("Cannot find message " + run.kaCutId + " in history file");
  if (start == 0) return;
  if (run.update) {
    const std::string newName = path + ".tmp";
    CheckedFile out;
    out.open(newName, "wb", "Temporary file");
    if (!history->seek(start)) fatal("Seek error on input file");
    if (!copyBytes(*history, *out, -1)) run.outOfSpace(newName);
    run.finishTemporary(*out, newName);
  }
  history.close();
  run.renameFiles(path, "", ".tmp");
}

}  // namespace tavik
