#pragma once

#include <memory>
#include <string>

#include "platform/file.h"

namespace tavik {

// tavlink's log: every line goes to standard error and is appended, with
// the time, to the log file (BaseDir + "tavlink.log"). Lines quote servers,
// so each is written escaped as visibleText shows it: no control character
// from outside reaches a terminal or the file, and a text escaped before
// comes out the same.
class LinkLog {
 public:
  explicit LinkLog(const std::string& path);
  void line(const std::string& text);

 private:
  std::unique_ptr<File> file_;
};

}  // namespace tavik
