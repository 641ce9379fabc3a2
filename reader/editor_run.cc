/*
 * Runs the configured editor on a file and judges from the file itself whether something was
 * written. editFile takes one snapshot before the editor and one after, and gives up the terminal
 * only between suspend and resume.
 */
#include "reader/editor_run.h"

#include <memory>
#include <optional>

#include "common/settings.h"
#include "common/trace_frame.h"
#include "platform/child_program.h"
#include "platform/file.h"
#include "platform/file_time.h"
#include "ui/application.h"

namespace tavik {
namespace {

struct FileSnapshot {
  bool exists = false;
  std::string bytes;
  std::optional<ModificationTime> time;
};

FileSnapshot snapshot(const std::string& path) {
  FileSnapshot shot;
  std::unique_ptr<File> file = File::open(path, "rb");
  if (file == nullptr) return shot;
  shot.exists = true;
  shot.time = modificationTime(path);
  char buffer[8192];
  for (;;) {
    std::size_t got = file->read(buffer, sizeof buffer);
    if (got == 0) break;
    shot.bytes.append(buffer, got);
  }
  return shot;
}

}  // namespace

bool editFile(const Settings& settings, const std::string& file) {
  TAVIK_TRACE("editFile", "tavpost");
  FileSnapshot before = snapshot(file);
  std::vector<std::string> argv = commandForFile(settings.editor.value(), file);
  // Tested before suspend, so an empty command leaves the terminal untouched.
  if (argv.empty()) return false;
  if (application != nullptr) application->suspend();
  int status = runProgram(argv);
  if (application != nullptr) application->resume();
  if (status != 0) return false;
  FileSnapshot after = snapshot(file);
  if (!after.exists || after.bytes.empty()) return false;
  // Saving identical bytes still counts when the time stamp moved, and a file that did not exist
  // before counts once it has content.
  return !(before.exists && before.time == after.time && before.bytes == after.bytes);
}

}  // namespace tavik
