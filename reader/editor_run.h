#pragma once

#include <string>

namespace tavik {

class Settings;

// What a run of the editor came to.
struct EditorRun {
  // The editor ended with status 0 and left the file non-empty and
  // written: an editor quit without writing (same bytes, same time stamp)
  // leaves nothing to send.
  bool changed = false;
  // Why the editor did not run to a good end: "Cannot start editor
  // %s\n%s" (the command and the system's reason), "Editor %s ended with
  // exit status %d\nNothing sent" or "Editor %s ended by signal
  // %d\nNothing sent"; empty when it ended with status 0.
  std::string failure;
};

// Runs the Editor setting on file (its first "%s", else as it stands) with
// the terminal handed to it and taken back and repainted after.
EditorRun editFile(const Settings& settings, const std::string& file);

// editFile, then tells the user what stops the message: the failure, or
// "Nothing in post.tmp" when the file is empty, missing or unchanged. True
// when there is something to send.
bool editForSending(const Settings& settings, const std::string& file);

}  // namespace tavik
