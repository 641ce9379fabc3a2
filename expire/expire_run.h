#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/settings.h"
#include "expire/egroup.h"

namespace tavik {

class File;

// The state of one tavexpir run, shared by the command line, the history
// pass, group expiry and the transport history cut.
struct ExpireRun {
  explicit ExpireRun(Settings& settings) : settings(settings) {}

  Settings& settings;
  bool update = true;  // false under -n: no file of the news base changes
  int verbose = 0;     // number of letters v
  std::string archiveName;
  // The archive was made by this run and its name is not yet on the disk.
  mutable bool archiveNameUnsynced = false;
  int16_t historyDays = EGroup::kNotNamed;
  bool anyGroup = false;
  EGroupList* groups = nullptr;  // not owned; set once the active file is read

  // The first message, in history order, young enough for the KA9Q limit;
  // empty while none was found.
  std::string kaCutId;

  // Directories with renames not yet synced. Each group's renames need no
  // sync between them: the repair tells which files are new whatever order
  // they reached the disk in. Only the active file relies on them.
  mutable std::vector<std::string> renamedIn;

  // Replaces path + final by path + temporary (with update), or throws the
  // temporary away (without update, unless verbose is 3 or more, so it can
  // be inspected). The temporary must already be on disk (see finishTemporary).
  // A failed rename stops with "Cannot rename %s to %s".
  void renameFiles(const std::string& path, const std::string& finalExtension,
                   const std::string& temporaryExtension) const;

  // Writes the active file first when update is set, so that the groups
  // already expired keep numbers that match their files, then stops with
  // "\nOut of disk space writing %s !!!".
  [[noreturn]] void outOfSpace(const std::string& name) const;

  // Writes the active file with the groups' new numbers: only once the
  // renames that match them are on the disk, since the repair reads the
  // numbers against the files.
  void writeActive() const;
  // Syncs the directories renameFiles changed since the last time.
  void syncRenamed() const;

  // Flushes a completed temporary file to stable storage (with update) and
  // closes it; a failure (disk full shows up here at the latest) is
  // outOfSpace(name).
  void finishTemporary(File& file, const std::string& name) const;

};

// Copies length bytes (all that remain when length is negative) from in to
// out through a 16 KB buffer. False on a short write; *copied (if given)
// receives the bytes written.
bool copyBytes(File& in, File& out, int64_t length, int64_t* copied = nullptr);

}  // namespace tavik
