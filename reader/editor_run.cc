/*
 * Runs the user's editor on a file as a child process and decides whether the result is worth
 * sending. editFile takes a snapshot of the file, gives up the terminal, waits for the editor,
 * takes the terminal back and compares a second snapshot with the first. A run that failed is
 * returned before that comparison, so a failure text always comes with changed still false.
 * editForSending turns the outcome into a single alert or a go-ahead.
 */
#include "reader/editor_run.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "common/settings.h"
#include "common/trace_frame.h"
#include "platform/child_process.h"
#include "platform/child_program.h"
#include "platform/file.h"
#include "platform/file_time.h"
#include "reader/posting_queue.h"
#include "reader/reader_app.h"
#include "ui/application.h"

namespace tavik {
namespace {

// A missing file leaves exists false and the rest empty, which keeps it apart from a file that
// exists with no bytes.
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

std::string cannotStart(const std::string& command, const std::string& reason) {
  return "Cannot start editor " + command + "\n" + reason;
}

// Runs argv and says why it did not end well, or nothing. A command the
// interpreter runs for us reports what it could not start with the
// shell's own statuses: 127 (not found) and 126 (not executable).
std::string run(const std::vector<std::string>& argv, const std::string& command) {
  // Caught before startChild, which needs a program name to run.
  if (argv.empty()) return cannotStart(command, "The Editor setting names no program");
  StartedChild child = startChild(argv, {.standardInput = -1, .defaultSignals = true});
  if (child.pid < 0) return cannotStart(command, std::strerror(child.error));
  const ChildEnd end = waitForChildEnd(child.pid);
  // Tested before the exit code, because a process killed by a signal has no exit status of its
  // own.
  if (end.signal != 0) {
    return "Editor " + command + " ended by signal " + std::to_string(end.signal) + "\nNothing sent";
  }
  // Only the form {interpreter, "-c", command} gives 127 and 126 the shell's meaning. An editor
  // started directly that exits with 127 did run, and is reported with that number as its exit
  // status.
  const bool throughShell = argv.size() == 3 && argv[0] == commandInterpreter() && argv[1] == "-c";
  if (throughShell && end.exitCode == 127) return cannotStart(command, std::strerror(ENOENT));
  if (throughShell && end.exitCode == 126) return cannotStart(command, std::strerror(EACCES));
  if (end.exitCode != 0) {
    return "Editor " + command + " ended with exit status " + std::to_string(end.exitCode) +
           "\nNothing sent";
  }
  return "";
}

}  // namespace

EditorRun editFile(const Settings& settings, const std::string& file) {
  TAVIK_TRACE("editFile", "tavpost");
  EditorRun result;
  // Must come before the editor starts, as it is the only record of the old content.
  FileSnapshot before = snapshot(file);
  const std::string& format = settings.editor.value();
  std::vector<std::string> argv = commandForFile(format, file);
  const std::string command = expandCommandFormat(format, {file});
  // The same condition guards suspend and resume, so they stay paired; with no program to run the
  // screen is left alone. The resume comes before the failure is looked at, so the terminal is
  // back when the caller shows an alert.
  if (application != nullptr && !argv.empty()) application->suspend();
  result.failure = run(argv, command);
  if (application != nullptr && !argv.empty()) application->resume();
  if (!result.failure.empty()) return result;
  FileSnapshot after = snapshot(file);
  // Saving the same text again counts as written, because the time stamp differs. A file the
  // editor created counts if it has bytes; one it deleted or emptied does not.
  result.changed = after.exists && !after.bytes.empty() &&
                   !(before.exists && before.time == after.time && before.bytes == after.bytes);
  return result;
}

bool editForSending(const Settings& settings, const std::string& file) {
  EditorRun run = editFile(settings, file);
  if (!run.failure.empty()) {
    alert(run.failure);
    return false;
  }
  if (!run.changed) alert(kNothingInPostFile);
  return run.changed;
}

}  // namespace tavik
