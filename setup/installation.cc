/*
 * Creates the directories, group files and active file an installation lacks, and leaves existing
 * ones alone. Each step enters what it made in the journal, so that the caller can undo a run that
 * stops half way; nothing is removed here. The active file comes last, after the files of the
 * group it lists, and is written under a temporary name and then renamed. The directories must be
 * made first, since the file functions make none.
 */
#include "setup/installation.h"

#include <memory>

#include "newsbase/active_file.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "setup/journal.h"

namespace tavik {

bool makeDirectories(const std::string& dir, Journal& journal, std::string* error,
                     bool* created, bool privateDir) {
  FileSystem& fs = FileSystem::current();
  if (created) *created = false;
  // Each prefix ending before a "/" is one level, the root excepted.
  std::size_t at = 0;
  // "a/b/" is handled as "a", "a/b" and then "a/b/", which by then is a directory and is passed
  // over. An absolute path starts with an empty prefix, skipped as the root.
  while (at <= dir.size()) {
    std::size_t slash = dir.find('/', at);
    std::string prefix = dir.substr(0, slash == std::string::npos ? dir.size() : slash);
    at = slash == std::string::npos ? dir.size() + 1 : slash + 1;
    if (prefix.empty() || prefix == "." || prefix == "..") continue;
    if (fs.isDirectory(prefix)) continue;
    int code = 0;
    // True also when only slashes follow, so that "a/b/" makes "a/b" private and not just "a/b"
    // written without the slash.
    const bool last = at > dir.size() || dir.find_first_not_of('/', at) == std::string::npos;
    // Whatever exists here is not a directory. The code then stays 0, which selects the message
    // about a file of that name.
    if (fs.exists(prefix) ||
        !(privateDir && last ? fs.makePrivateDirectory(prefix, &code) : fs.makeDirectory(prefix, &code))) {
      *error = "Cannot create directory " + prefix + ": " +
               (code ? errorText(code) : std::string("a file of that name exists"));
      return false;
    }
    journal.createdDirectory(prefix);
    if (created) *created = true;
  }
  return true;
}

bool makeEmptyFile(const std::string& path, Journal& journal, std::string* error, bool* created) {
  FileSystem& fs = FileSystem::current();
  if (created) *created = false;
  if (fs.exists(path)) return true;
  int code = 0;
  std::unique_ptr<File> file = File::open(path, "wb", &code);
  if (!file) {
    *error = "Cannot create " + path + ": " + errorText(code);
    return false;
  }
  // Recorded before the close, so that a file whose close fails can still be undone.
  journal.createdFile(path);
  if (!file->close()) {
    *error = "Cannot create " + path + ": " + errorText(file->lastError());
    return false;
  }
  if (created) *created = true;
  return true;
}

bool makeGroupFiles(const std::string& newsbaseDir, const std::string& file, bool snewsCompat,
                    Journal& journal, std::string* error) {
  std::string base = newsbaseDir + file;
  // Stops at the first failure; files made before it stay in the journal. The directory must end
  // in "/", as the name is simply appended.
  if (!makeEmptyFile(base, journal, error)) return false;
  if (!makeEmptyFile(base + ".cdx", journal, error)) return false;
  return !snewsCompat || makeEmptyFile(base + ".idx", journal, error);
}

bool makeActiveFile(const std::string& baseDir, bool snewsCompat, Journal& journal,
                    std::string* error, bool* created) {
  FileSystem& fs = FileSystem::current();
  std::string active = baseDir + "active";
  *created = false;
  if (fs.exists(active)) return true;
  std::string newsbaseDir = baseDir + "newsbase/";
  // Done before the active file exists, so that a failure here leaves no active file naming a
  // group without files.
  if (!makeGroupFiles(newsbaseDir, "junk", snewsCompat, journal, error)) return false;

  std::string temporary = active + ".new";
  int code = 0;
  std::unique_ptr<File> file = File::open(temporary, "w", &code);
  if (!file) {
    *error = "Cannot create " + temporary + ": " + errorText(code);
    return false;
  }
  journal.createdFile(temporary);
  BaseGroup junk(ActiveLine{"junk", "junk", 0, 0}, newsbaseDir);
  // Synced before the rename, so that the name "active" does not come to stand for text that has
  // not reached the disk.
  if (!file->write(junk.activeLine()) || !file->sync() || !file->close()) {
    *error = "Cannot write " + temporary + ": " + errorText(file->lastError());
    return false;
  }
  if (!fs.rename(temporary, active, &code)) {
    *error = "Cannot rename " + temporary + " to " + active + ": " + errorText(code);
    return false;
  }
  journal.createdFile(active);
  *created = true;
  return true;
}

}  // namespace tavik
