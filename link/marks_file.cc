#include "link/marks_file.h"

#include <cstdio>
#include <memory>

#include "common/decimal_number.h"
#include "link/nntp_client.h"
#include "platform/file.h"
#include "platform/file_system.h"

namespace tavik {
namespace {

constexpr std::size_t kMaxMarksLine = 1024;

}  // namespace

bool MarksFile::load(std::string* error) {
  marks_.clear();
  int code = 0;
  std::unique_ptr<File> file = File::open(path_, "r", &code);
  if (!file) {
    if (!FileSystem::current().exists(path_)) return true;
    *error = "cannot read " + path_ + ": " + errorText(code);
    return false;
  }
  std::string line;
  while (file->readLine(line, kMaxMarksLine)) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // "server group number", single blanks: a name holds none.
    std::size_t firstBlank = line.find(' ');
    std::size_t secondBlank =
        firstBlank == std::string::npos ? std::string::npos : line.find(' ', firstBlank + 1);
    if (firstBlank == 0 || secondBlank == std::string::npos || secondBlank == firstBlank + 1) {
      continue;
    }
    std::optional<uint64_t> number =
        parseDecimal(std::string_view(line).substr(secondBlank + 1), kMaxArticleNumber);
    if (!number) continue;
    marks_[{line.substr(0, firstBlank),
            line.substr(firstBlank + 1, secondBlank - firstBlank - 1)}] =
        static_cast<long>(*number);
  }
  if (file->error()) {
    *error = "cannot read " + path_ + ": " + errorText(file->lastError());
    return false;
  }
  return true;
}

std::optional<long> MarksFile::mark(const std::string& server, const std::string& group) const {
  auto found = marks_.find({server, group});
  if (found == marks_.end()) return std::nullopt;
  return found->second;
}

void MarksFile::setMark(const std::string& server, const std::string& group, long number) {
  marks_[{server, group}] = number;
}

bool MarksFile::save(std::string* error) const {
  std::string temporary = path_ + ".tmp";
  int code = 0;
  std::unique_ptr<File> file = File::open(temporary, "w", &code);
  if (!file) {
    *error = "cannot write " + temporary + ": " + errorText(code);
    return false;
  }
  for (const auto& [key, number] : marks_) {
    file->printf("%s %s %ld\n", key.first.c_str(), key.second.c_str(), number);
  }
  if (!file->sync() || file->error() || !file->close()) {
    *error = "cannot write " + temporary + ": " + errorText(file->lastError());
    return false;
  }
  file.reset();
  if (!FileSystem::current().rename(temporary, path_, &code)) {
    *error = "cannot replace " + path_ + ": " + errorText(code);
    return false;
  }
  if (!FileSystem::current().syncDirectoryOf(path_, &code)) {
    *error = "cannot sync directory " + containingDirectory(path_) + ": " + errorText(code);
    return false;
  }
  return true;
}

}  // namespace tavik
