#pragma once

#include <string>
#include <string_view>

namespace tavik::testing {

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it
// when the object goes away. path() ends in "/".
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + std::string(name); }

 private:
  std::string path_;
};

// Whole-file helpers for fixtures; they fail the current test on error.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, std::string_view bytes);
bool fileExists(const std::string& path);
void makeDir(const std::string& path);

}  // namespace tavik::testing
