#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/hash_string.h"

namespace tavik {

class Settings;

// The subject fingerprints of killed threads, in the order they were added,
// without duplicates. Kept in the kill file, one "%lu %lu" line per
// fingerprint.
class KillList {
 public:
  // With a path the list is loaded from it now and saved to it when the
  // list is destroyed (the reader's static kill list); without, it is only
  // in memory.
  explicit KillList(std::string path = std::string());
  ~KillList();
  KillList(const KillList&) = delete;
  KillList& operator=(const KillList&) = delete;

  // BaseDir + UserID + ".kil".
  static std::string killFilePath(const Settings& settings);

  // Appends the fingerprints of a kill file, up to the first pair that
  // cannot be read. False (list unchanged) when the file cannot be opened.
  bool load(const std::string& path);
  // Writes every fingerprint as "%lu %lu\n". False when the file cannot be
  // opened or written.
  bool save(const std::string& path) const;

  bool contains(const HashString& fingerprint) const;
  // False when an equal fingerprint is already there.
  bool add(const HashString& fingerprint);
  // Removes the equal fingerprint; false when there is none.
  bool remove(const HashString& fingerprint);

  const std::vector<HashString>& fingerprints() const { return fingerprints_; }

 private:
  std::string path_;
  std::vector<HashString> fingerprints_;
  // Every thread of a group is looked up when the group opens.
  std::unordered_set<uint64_t> keys_;
};

}  // namespace tavik
