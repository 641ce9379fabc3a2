#pragma once

#include <string>

namespace tavik {

class Journal;

// The pieces of an installation that tavsetup creates when they are missing.
// None of them overwrites anything that exists; everything created is
// recorded in the journal. On failure *error holds the message for the user
// and the result is false.

// Creates dir and any missing parents. *created (if given) tells whether
// anything was made. With privateDir, dir itself (when made here) is the
// user's alone: it will hold mail, queued messages or work files.
bool makeDirectories(const std::string& dir, Journal& journal, std::string* error,
                     bool* created = nullptr, bool privateDir = false);

// Creates an empty file at path unless something exists there.
bool makeEmptyFile(const std::string& path, Journal& journal, std::string* error,
                   bool* created = nullptr);

// Creates newsbaseDir + file with its native index ".cdx" and, with
// snewsCompat, its SNEWS index ".idx", each only when missing.
bool makeGroupFiles(const std::string& newsbaseDir, const std::string& file, bool snewsCompat,
                    Journal& journal, std::string* error);

// Creates baseDir + "active" holding the group junk (through "active.new",
// as every writer of the active file does), with junk's group files, unless
// an active file exists. *created tells whether it was made.
bool makeActiveFile(const std::string& baseDir, bool snewsCompat, Journal& journal,
                    std::string* error, bool* created);

}  // namespace tavik
