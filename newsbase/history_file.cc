#include "newsbase/history_file.h"

#include "platform/file.h"

namespace tavik {

std::string_view messageIdKey(std::string_view identifier) {
  std::size_t end = identifier.find_first_of(" \t\r\n");
  return end == std::string_view::npos ? identifier : identifier.substr(0, end);
}

bool HistorySet::read(File& history) {
  history.seek(0);
  history.clearError();
  // About one line per 60 bytes; sizing the table once avoids rehashing.
  int64_t size = history.size();
  if (size > 0) ids_.reserve(static_cast<std::size_t>(size / 60));
  std::string line;
  while (history.readLine(line, kLineLimit)) {
    if (!line.empty() && line[0] == '<') add(line);
  }
  bool ok = !history.error();
  history.clearError();
  history.seek(0, SEEK_END);
  return ok;
}

bool HistorySet::contains(std::string_view identifier) const {
  if (ids_.empty()) return false;
  return ids_.count(std::string(messageIdKey(identifier))) != 0;
}

}  // namespace tavik
