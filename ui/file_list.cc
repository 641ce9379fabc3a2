/*
 * Lists a directory for a file-name field and turns the chosen entry into a path. fill reads the
 * directory into entries and sorts them; activate then either writes a full path into the field or
 * calls fill again for the chosen directory and pops the window up anew. fill stores the directory
 * in fullPath form, which its test for the root and the joins in activate build on.
 */
#include "ui/file_list.h"

#include <algorithm>
#include <vector>

#include "platform/file_system.h"
#include "ui/application.h"
#include "ui/file_name_field.h"
#include "ui/popup_window.h"
#include "ui/window.h"

namespace tavik {

namespace {

int groupOf(uint16_t flags) { return (flags & kEntryDirectory) ? 1 : 0; }

int byGroupThenName(const FileEntry* a, const FileEntry* b) {
  int ga = groupOf(a->flags);
  int gb = groupOf(b->flags);
  // Negative for a file against a directory, so the file "zeta" comes before the directory "/abc".
  if (ga != gb) return ga - gb;
  return a->text().compare(b->text());
}

std::string join(const std::string& directory, const std::string& name) {
  // The root already ends in "/", so "/" and "tmp" give "/tmp" without a doubled separator.
  if (directory.empty() || directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

}  // namespace

std::string fullPath(const std::string& path) {
  std::string p = path;
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  if (p.empty() || p[0] != '/') p = join(FileSystem::current().currentDirectory(), p);
  std::vector<std::string> parts;
  size_t start = 0;
  // Reaching p.size() is allowed so that an empty last part still ends the loop normally: start
  // then becomes p.size() + 1. As an example, "/a/./b/../c" collects a and b, drops b at "..",
  // adds c and gives "/a/c".
  while (start <= p.size()) {
    size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    std::string part = p.substr(start, end - start);
    if (part == "..") {
      // A ".." at the root has nothing to drop and is ignored.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

void splitPath(const std::string& path, std::string* directory, std::string* name) {
  // The separator stays with the directory part, so "/x" splits into "/" and "x" rather than an
  // empty directory.
  size_t at = path.find_last_of("/\\:");
  if (at == std::string::npos) {
    directory->clear();
    *name = path;
    return;
  }
  *directory = path.substr(0, at + 1);
  *name = path.substr(at + 1);
}

int FileEntry::itemWidth() {
  // The note is drawn from column 4: "(this dir)" has 10 characters, giving 14, and "(parent)" has
  // 8, giving 12.
  if (text() == "/.") return 14;
  if (text() == "/..") return 12;
  return static_cast<int>(text().size());
}

void FileEntry::drawItem(Window* window, const Rectangle& row, const Rectangle& clip,
                         int colourIndex) {
  TextItem::drawItem(window, row, clip, colourIndex);
  const char* note = text() == "/." ? "(this dir)" : text() == "/.." ? "(parent)" : nullptr;
  if (note != nullptr) writeClipped(window, note, colourIndex, row.left + 4, row.top, clip);
}

FileList::FileList(FileNameField* field, uint16_t kind, std::string name)
    : List(&entries, 13, 1, std::move(name), kFrameSingle | kListTabStop),
      kind(kind),
      field(field),
      entries(byGroupThenName) {}

FileList::~FileList() { entries.deleteAll(); }

void FileList::fill(const std::string& dir, const std::string& fileMask) {
  entries.deleteAll();
  directory = fullPath(dir);
  mask = fileMask.empty() ? "*.*" : fileMask;
  FileSystem& fs = FileSystem::current();
  std::vector<DirectoryEntry> found;
  bool readable = true;
  if (kind & kListFiles) {
    readable = fs.listDirectory(directory, mask, &found);
    for (const DirectoryEntry& e : found) {
      // Regular files only: a FIFO, socket or device is no file to save to
      // (opening a FIFO blocks).
      if (!e.isRegular || e.name.empty() || e.name[0] == '.') continue;
      uint16_t flags = kEntryFile | kEntryPlainFile;
      if (kind & kListWritable) {
        if (!fs.isWritable(join(directory, e.name))) continue;
        flags |= kEntryWritable;
      }
      entries.append(new FileEntry(e.name, flags));
    }
  }
  if (kind & kListDirectories) {
    found.clear();
    // Skipped when the file listing has already failed, so that failure is not overwritten.
    if (readable) readable = fs.listDirectory(directory, "*.*", &found);
    // Added without regard to readable, since this entry is the one that survives the purge below.
    // With kListNoThisDir an unreadable directory therefore gives an empty list.
    if (!(kind & kListNoThisDir)) entries.append(new FileEntry("/.", kEntryDirectory | kEntryMadeUp));
    if (readable) {
      if (directory != "/") entries.append(new FileEntry("/..", kEntryDirectory | kEntryMadeUp));
      for (const DirectoryEntry& e : found) {
        if (!e.isDirectory || e.name.empty() || e.name[0] == '.') continue;
        entries.append(new FileEntry("/" + e.name, kEntryDirectory));
      }
    }
  }
  if (!readable) {
    // Only "(this dir)" is left of an unreadable directory.
    for (int i = entries.count() - 1; i >= 0; --i) {
      // Counting down keeps the indexes still to be visited valid while entries are removed.
      if (entries.at(i)->text() != "/.") {
        FileEntry* e = entries.at(i);
        entries.remove(e);
        delete e;
      }
    }
  }
  List::sort(entries);
  top = 0;
  // The old index referred to entries that are now deleted; activate answers 0 until something is
  // selected.
  selected = -1;
  refresh();
}

int FileList::activate() {
  if (selected < 0 || field == nullptr) return 0;
  FileEntry* e = entry(selected);
  if (!(e->flags & kEntryDirectory) || e->text() == "/.") {
    std::string path = (e->flags & kEntryDirectory) ? directory : join(directory, e->text());
    field->setText(fullPath(path));
    return 1;
  }
  // Worked out before fill, which deletes e. Dropping the leading "/" turns "/.." in "/a/b" into
  // "/a/b/..", and so into "/a".
  std::string next = fullPath(join(directory, e->text().substr(1)));
  field->showText(next);
  fill(next, mask);
  // Popped up again at the same place, sized to the new entries.
  if (SingleChildWindow* popup = dynamic_cast<SingleChildWindow*>(window)) {
    int x = popup->bounds.left;
    int y = popup->bounds.top;
    if (application != nullptr) application->remove(popup);
    popup->setWidth(std::max(maxWidth(), field->bounds.width()));
    popup->setHeight(maxHeight());
    popup->popupAt(x, y);
  }
  return 1;
}

int FileList::escape() {
  if (field != nullptr) field->reload();
  return 0;
}

}  // namespace tavik
