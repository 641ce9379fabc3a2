#pragma once

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavik::testing {

// A complete installation in a temporary directory: tavik.ini with every
// required setting, BaseDir = <root>spool/news/ with its newsbase directory,
// NewsDir = <root>spool/articles/, mail and queue directories, and an active
// file listing junk and the given groups (file names as given) with empty
// group files and native indexes.
struct Group {
  std::string name;
  std::string file;
};

class NewsBase {
 public:
  explicit NewsBase(const std::vector<Group>& groups = {}, bool snewsCompat = true,
                    const std::string& extraIni = "");

  const std::string& root() const { return dir_.path(); }
  std::string baseDir() const { return root() + "spool/news/"; }
  std::string newsDir() const { return root() + "spool/articles/"; }
  std::string groupFile(const std::string& file, const std::string& extension = "") const {
    return baseDir() + "newsbase/" + file + extension;
  }
  std::string activeText() const { return readFile(baseDir() + "active"); }
  std::string historyText() const { return readFile(baseDir() + "history.snw"); }

  // Writes a batch file into NewsDir.
  void addBatch(const std::string& name, const std::string& bytes) const;
  // Moves the batch's last change back by seconds: a batch changed within
  // the last minute counts as still in transfer.
  void ageBatch(const std::string& name, long seconds = 3600) const;

  // Runs a built program (e.g. "batch/tavbatch") with TAVIK set to root().
  ProgramResult run(const std::string& program, const std::vector<std::string>& args = {},
                    ProgramOptions options = {}) const;

 private:
  TempDir dir_;
};

// The fields of one active-file line, for assertions.
struct ActiveEntry {
  std::string name;
  std::string file;
  unsigned long low = 0;
  unsigned long high = 0;
};
std::vector<ActiveEntry> parseActive(const std::string& text);
const ActiveEntry* findActive(const std::vector<ActiveEntry>& entries, const std::string& name);

// "active" is either the file before (text) or a complete new one listing
// junk and every one of groups: never half written.
void expectActiveOldOrComplete(const NewsBase& base, const std::string& before,
                               const std::vector<Group>& groups);

}  // namespace tavik::testing
