#include "reader/reader_help.h"

#include <optional>
#include <vector>

#include "platform/environment.h"
#include "platform/file_system.h"
#include "ui/help_file.h"

namespace tavik {
namespace {

// The directory the program was started from: that of its path, or for a
// bare name the first PATH directory that holds it.
std::string programDirectory(const std::string& programPath) {
  std::size_t slash = programPath.rfind('/');
  if (slash != std::string::npos) return programPath.substr(0, slash + 1);
  std::optional<std::string> path = environmentVariable("PATH");
  if (!path || programPath.empty()) return "";
  std::size_t start = 0;
  while (start <= path->size()) {
    std::size_t end = path->find(':', start);
    if (end == std::string::npos) end = path->size();
    std::string directory = path->substr(start, end - start);
    if (!directory.empty() && FileSystem::current().exists(directory + "/" + programPath))
      return directory + "/";
    start = end + 1;
  }
  return "";
}

}  // namespace

bool openReaderHelp(const std::string& programPath) {
  std::string directory = programDirectory(programPath);
  std::vector<std::string> installed;
  if (!directory.empty()) installed.push_back(directory + "../share/tavik");
  return HelpFile::open("tavik", programPath, installed);
}

}  // namespace tavik
