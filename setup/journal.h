#pragma once

#include <string>
#include <vector>

#include "common/fatal.h"

namespace tavik {

// What a run of tavsetup has created so far, so that a run that fails can
// take it all back and leave the installation as it was. While a journal is
// armed, a fatal stop (say from rewriting the active file) undoes it before
// the program ends.
class Journal {
 public:
  Journal();
  // Journals nest: destroying one arms the one before it again. Whatever
  // is still recorded stays on disk.
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  void createdFile(const std::string& path) { entries_.push_back({path, false}); }
  void createdDirectory(const std::string& path) { entries_.push_back({path, true}); }

  // Removes everything recorded, newest first.
  void undo();
  // Keeps everything recorded: the run has succeeded so far.
  void commit() { entries_.clear(); }

 private:
  struct Entry {
    std::string path;
    bool isDirectory;
  };
  std::vector<Entry> entries_;
  Journal* previous_;
  FatalHandler previousHandler_ = nullptr;
};

}  // namespace tavik
