#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavik {

class Settings;

// One alias: a short name standing for one or more addresses (or further
// aliases).
struct AliasEntry {
  std::string aliasName;
  std::vector<std::string> aliasValues;
  bool expanding = false;  // set only while the entry is being expanded
};

// The aliases of "tavik.ali", in file order.
class AliasList {
 public:
  enum LoadResult { kLoaded, kMissing, kInvalid };

  // Reads the file, replacing the entries; a missing file changes nothing.
  // kInvalid ("Invalid alias file") when a value comes before the first
  // name: the list is then empty.
  LoadResult load(const std::string& path);

  // Appends word, or what it stands for, to out. A name is matched ignoring
  // case, the first in file order; an alias met again while it is being
  // expanded is taken as a literal address, so a loop ends.
  void expand(std::string_view word, std::vector<std::string>& out);

  const std::vector<AliasEntry>& entries() const { return entries_; }

 private:
  std::vector<AliasEntry> entries_;
};

// The reader's one alias list.
AliasList& readerAliases();
// "tavik.ali" in BaseDir.
std::string aliasFilePath(const Settings& settings);
// Loads the reader's aliases from the settings' file, showing "Invalid
// alias file" when it is.
void loadAliases(const Settings& settings);

}  // namespace tavik
