#include "link/link_log.h"

#include <cstdio>
#include <ctime>

#include "common/visible_text.h"
#include "platform/environment.h"

namespace tavik {

LinkLog::LinkLog(const std::string& path) : file_(File::open(path, "ab")) {}

void LinkLog::line(const std::string& raw) {
  // A message of several lines ("Cannot create mailbox %s\n%s") is written
  // as that many lines; within each, what came from outside is escaped.
  const std::size_t end = raw.find('\n');
  if (end != std::string::npos && end + 1 < raw.size()) {
    line(raw.substr(0, end));
    line(raw.substr(end + 1));
    return;
  }
  const std::string text = visibleText(end == std::string::npos ? raw : raw.substr(0, end));
  std::fflush(stdout);
  std::fprintf(stderr, "tavlink: %s\n", text.c_str());
  if (!file_) return;
  std::time_t now = static_cast<std::time_t>(currentTime());
  char stamp[32];
  struct tm local;
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  file_->write(std::string(stamp) + " " + text + "\n");
  file_->flush();
}

}  // namespace tavik
