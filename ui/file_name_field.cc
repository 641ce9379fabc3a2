#include "ui/file_name_field.h"

#include "platform/file_system.h"

namespace tavik {

// Lower case too: names on this system are case-sensitive and must not be
// changed on the way in. Beyond ASCII every printable character is taken as
// well (a name is bytes to the file system, and UTF-8 never holds a "/"
// byte); the capacity still counts bytes.
const char kFileNameCharacters[] = "-0-9A-Za-z/\\:!$%^_#~.?*+,=@";

FileNameField::FileNameField(char* variable, std::string name, bool allowNew, uint16_t kind,
                             int capacity)
    : EditField(variable, capacity, std::move(name), kFileNameCharacters),
      allowNew(allowNew),
      kind(kind) {
  charSet = CharSet(kFileNameCharacters, true);
  mode |= kEditHistory;
  fitWidth();
}

FileNameField::FileNameField(std::string* variable, std::string name, bool allowNew,
                             uint16_t kind, int capacity)
    : EditField(variable, capacity, std::move(name), kFileNameCharacters),
      allowNew(allowNew),
      kind(kind) {
  charSet = CharSet(kFileNameCharacters, true);
  mode |= kEditHistory;
  fitWidth();
}

List* FileNameField::historyList() {
  FileList* list = new FileList(this, kind);
  FileSystem& fs = FileSystem::current();
  const std::string& t = text();
  if (!t.empty() && fs.isDirectory(fullPath(t))) {
    list->fill(t, "*.*");
    return list;
  }
  std::string directory;
  std::string name;
  splitPath(t, &directory, &name);
  bool wild = name.find_first_of("*?") != std::string::npos;
  list->fill(directory.empty() ? std::string(".") : directory, wild ? name : "*.*");
  return list;
}

bool FileNameField::validate(const std::string& t) {
  size_t colon = t.find(':');
  return colon == std::string::npos || (colon == 1 && t.find(':', 2) == std::string::npos);
}

int FileNameField::confirm(const std::string& t) {
  FileSystem& fs = FileSystem::current();
  std::string path = fullPath(t);
  if (fs.exists(path)) {
    if (fs.isDirectory(path)) return (kind & kListDirectories) ? 0 : 2;
    if (!(kind & kListFiles) || !fs.isRegularFile(path)) return 2;
    if ((kind & kListWritable) && !fs.isWritable(path)) return 2;
    return 0;
  }
  if (!allowNew) return 2;
  std::string directory;
  std::string name;
  splitPath(path, &directory, &name);
  if (name.empty()) return 2;
  return fs.isDirectory(directory.empty() ? std::string("/") : directory) ? 0 : 2;
}

}  // namespace tavik
