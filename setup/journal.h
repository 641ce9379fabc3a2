#pragma once

#include <string>
#include <vector>

namespace tavik {

// What a run of tavsetup has created so far, so that a run that fails can
// take it all back and leave the installation as it was. While a journal is
// armed, a fatal stop (say from rewriting the active file) undoes it before
// the program ends.
class Journal {
 public:
  Journal();
  ~Journal();  // disarms; keeps whatever is still recorded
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
};

}  // namespace tavik
