#ifndef TAVIK_UI_FILE_LIST_H_
#define TAVIK_UI_FILE_LIST_H_

#include <cstdint>
#include <string>

#include "common/collection.h"
#include "ui/list.h"
#include "ui/list_item.h"

namespace tavik {

class FileNameField;

// Kind word of a file list (and of a file-name field).
constexpr uint16_t kListWritable = 0x02;     // writable files only
constexpr uint16_t kListFiles = 0x04;
constexpr uint16_t kListDirectories = 0x08;
constexpr uint16_t kListNoThisDir = 0x10;    // no "(this dir)" entry
constexpr uint16_t kListDrives = 0x60;       // there are no drives here: ignored

// Entry flags.
constexpr uint16_t kEntryFile = 0x01;
constexpr uint16_t kEntryWritable = 0x02;
constexpr uint16_t kEntryPlainFile = 0x04;
constexpr uint16_t kEntryDirectory = 0x08;
constexpr uint16_t kEntryMadeUp = 0x80;

// One entry: a file by its name, a directory as "/" + name; "/." is shown
// as "(this dir)" and "/.." as "(parent)".
class FileEntry : public TextItem {
 public:
  FileEntry(std::string text, uint16_t flags) : TextItem(std::move(text)), flags(flags) {}
  void drawItem(Window* window, const Rectangle& row, const Rectangle& clip,
                int colourIndex) override;
  int itemWidth() override;

  const uint16_t flags;
};

// The drop-down list of a file-name field: the files of a directory that
// match a mask, then its subdirectories ("(this dir)" first, then
// "(parent)" except at the root), each group sorted by name byte by byte.
// Hidden names (starting with ".") are left out. A directory that cannot be
// read lists only "(this dir)".
class FileList : public List {
 public:
  FileList(FileNameField* field, uint16_t kind, std::string name = "FileList");
  ~FileList() override;

  // Empties the list and lists `directory` (made a full path) with `mask`.
  void fill(const std::string& directory, const std::string& mask);
  // A file or "(this dir)" goes to the field as a full path (closing the
  // list); another directory replaces the list's contents in place.
  int activate() override;
  // The field takes its variable's text back.
  int escape() override;

  FileEntry* entry(int index) const { return entries.at(index); }

  uint16_t kind;
  FileNameField* field;
  std::string directory;
  std::string mask;
  LCollectionOf<FileEntry> entries;
};

// The full form of a path: made absolute from the current directory, "\"
// read as "/", "." and ".." resolved, no trailing "/" except for the root.
std::string fullPath(const std::string& path);
// The directory part of a path (up to its last "/", "\" or ":"), and the
// rest.
void splitPath(const std::string& path, std::string* directory, std::string* name);

}  // namespace tavik

#endif  // TAVIK_UI_FILE_LIST_H_
