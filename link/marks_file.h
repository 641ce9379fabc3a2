#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace tavik {

// The high-water marks of tavlink fetch: per server and group the number of
// the last article that is safely in a batch. One line per server and
// group, "server group number", in BaseDir + "tavlink.marks".
class MarksFile {
 public:
  explicit MarksFile(std::string path) : path_(std::move(path)) {}

  // A missing file is an empty one; lines that do not parse are dropped.
  bool load(std::string* error);
  std::optional<long> mark(const std::string& server, const std::string& group) const;
  void setMark(const std::string& server, const std::string& group, long number);
  // Rewrites the file through a temporary one, synced before the rename, so
  // a crash leaves the old marks or the new ones.
  bool save(std::string* error) const;

 private:
  std::string path_;
  std::map<std::pair<std::string, std::string>, long> marks_;
};

}  // namespace tavik
