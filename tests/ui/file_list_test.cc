/*
 * Builds a small directory tree on disk and checks what file lists and file name fields make of
 * it. Some tests fill a FileList directly and compare its entry texts; others type into a field or
 * work its popup list by keys, then read the field's text. A field holds its own text until store
 * copies it to the caller's variable. Tests that need a failing or counting file system install a
 * wrapper with FileSystem::setCurrent and take it out again before it leaves scope.
 */
#include "ui/file_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <iterator>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/terminal_keys.h"
#include "ui/application.h"
#include "ui/file_name_field.h"
#include "ui/popup_window.h"
#include "ui/window.h"
#include "ui_fixture.h"
// After the fixture, whose ::testing names it would hide.
#include "tests/support/temp_dir.h"

namespace tavik {
namespace {

using testing::TempDir;

// Puts a blank after each entry text, so an expected string ends in a blank and an empty list
// gives "". One comparison thus covers both content and order.
std::string names(const FileList& list) {
  std::string s;
  for (int i = 0; i < list.entries.count(); ++i) s += list.entry(i)->text() + " ";
  return s;
}

// The directory path without its trailing "/".
std::string bare(const TempDir& dir) { return fullPath(dir.path()); }

class FileListTest : public UiTest {
 protected:
  FileListTest() {
    // The names are created out of order, and the capital Z tells byte order from alphabetical
    // order. The dot names ".hidden" and ".git" must not turn up in the listings.
    for (const char* f : {"b.txt", "a.txt", "Zeta", ".hidden"}) testing::writeFile(dir.file(f), "x");
    for (const char* d : {"sub", "Alpha", ".git"}) testing::makeDir(dir.file(d));
    // Gives "sub" content of its own, so that moving from it to the parent visibly changes the
    // list.
    testing::writeFile(dir.file("sub/inner.txt"), "y");
  }

  TempDir dir;
};

// "Zeta" comes before "a.txt" because 'Z' (0x5A) is below 'a' (0x61). "*.*" also matches names
// without a dot, and a narrower mask such as "*.txt" filters the files but leaves the directories
// in.
TEST_F(FileListTest, FilesThenDirectoriesEachSortedByteWise) {
  const struct {
    uint16_t kind;
    const char* mask;
    const char* want;
  } cases[] = {
      {kListFiles | kListDirectories, "*.*", "Zeta a.txt b.txt /. /.. /Alpha /sub "},
      {kListFiles | kListDirectories, "*.txt", "a.txt b.txt /. /.. /Alpha /sub "},
      {kListFiles, "*.*", "Zeta a.txt b.txt "},
      {kListDirectories | kListNoThisDir, "*.*", "/.. /Alpha /sub "},
      {kListDrives, "*.*", ""},
  };
  for (const auto& c : cases) {
    FileList list(nullptr, c.kind);
    list.fill(dir.path(), c.mask);
    EXPECT_EQ(names(list), c.want) << c.kind << " " << c.mask;
    EXPECT_EQ(list.directory, bare(dir));
  }
}

// A FIFO with no writer would block a plain open for reading, so the kind of an entry has to be
// found without opening it. The open counter proves that for both the lists and the field.
TEST_F(FileListTest, OnlyRegularFilesAndWritabilityIsAskedWithoutOpening) {
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  struct Watching : FileSystemWrapper {
    using FileSystemWrapper::FileSystemWrapper;
    std::unique_ptr<RawFile> open(const std::string& path, const OpenFlags& flags,
                                  int* error) override {
      ++opens;
      return FileSystemWrapper::open(path, flags, error);
    }
    // Denies write access to b.txt whatever its mode bits say, so the result does not depend on
    // the user who runs the test.
    bool isWritable(const std::string& path) override {
      return path.find("b.txt") == std::string::npos && FileSystemWrapper::isWritable(path);
    }
    int opens = 0;
  } watching(posixFileSystem());
  FileSystem::setCurrent(&watching);
  FileList all(nullptr, kListFiles);
  all.fill(dir.path(), "*.*");
  FileList writable(nullptr, kListFiles | kListWritable);
  writable.fill(dir.path(), "*.*");
  std::string value;
  FileNameField field(&value, "File", false, kListFiles | kListWritable, 200);
  field.setText(dir.file("pipe"));
  int pipeValid = field.check();
  field.setText(dir.file("b.txt"));
  int readOnlyValid = field.check();
  // The results were gathered first so that the wrapper, a local object, is out of use before the
  // checks run.
  FileSystem::setCurrent(nullptr);
  EXPECT_EQ(names(all), "Zeta a.txt b.txt ");
  EXPECT_EQ(names(writable), "Zeta a.txt ");
  EXPECT_EQ(pipeValid, 0);
  EXPECT_EQ(readOnlyValid, 0);
  EXPECT_EQ(watching.opens, 0);
}

TEST_F(FileListTest, RootShowsThisDirButNoParent) {
  FileList list(nullptr, kListDirectories);
  list.fill("/", "*.*");
  EXPECT_EQ(list.entry(0)->text(), "/.");
  // Relies on the root holding at least one visible directory, which then takes the second place.
  EXPECT_NE(list.entry(1)->text(), "/..");
}

// When the listing fails, "/.." is missing too, although this directory has a parent.
TEST_F(FileListTest, UnreadableDirectoryListsOnlyThisDir) {
  struct Unreadable : FileSystemWrapper {
    using FileSystemWrapper::FileSystemWrapper;
    bool listDirectory(const std::string&, const std::string&,
                       std::vector<DirectoryEntry>*) override {
      return false;
    }
  } failing(posixFileSystem());
  FileSystem::setCurrent(&failing);
  FileList list(nullptr, kListFiles | kListDirectories);
  list.fill(dir.path(), "*.*");
  FileSystem::setCurrent(nullptr);
  EXPECT_EQ(names(list), "/. ");
}

// ".." removes the part before it ("/a/b/../c" gives "/a/c") and stops at the root. A backslash
// counts as a separator, and a relative path is taken from the current directory.
TEST_F(FileListTest, FullPathsAreAbsoluteAndResolved) {
  EXPECT_EQ(fullPath("/a/b/../c/./d/"), "/a/c/d");
  EXPECT_EQ(fullPath("/.."), "/");
  EXPECT_EQ(fullPath("\\x\\y"), "/x/y");
  EXPECT_EQ(fullPath("rel"), fullPath(FileSystem::current().currentDirectory() + "/rel"));
}

// With allowNew the file itself may be missing, but its directory must exist: "new.txt" passes and
// "nowhere/new.txt" fails.
TEST_F(FileListTest, FieldAcceptsWhatItsKindAllows) {
  const struct {
    uint16_t kind;
    bool allowNew;
    std::string text;
    int valid;
  } cases[] = {
      {kListFiles, false, dir.file("a.txt"), 1},
      {kListFiles, false, dir.file("sub"), 0},
      {kListDirectories, false, dir.file("sub"), 1},
      {kListDirectories, false, dir.file("a.txt"), 0},
      {kListFiles, false, dir.file("new.txt"), 0},
      {kListFiles, true, dir.file("new.txt"), 1},
      {kListFiles, true, dir.file("nowhere/new.txt"), 0},
      {kListFiles, true, "c:x", 0},  // a drive-like colon, but no such directory
      {kListFiles, true, "ab:c", 0},
  };
  for (const auto& c : cases) {
    std::string value;
    // A fresh field for each case keeps the highlight of a refused text from carrying over into
    // the next one.
    FileNameField field(&value, "File", c.allowNew, c.kind, 200);
    field.setText(c.text);
    EXPECT_EQ(field.check(), c.valid) << c.text;
    EXPECT_EQ(field.hasState(kStateHighlighted), !c.valid) << c.text;
  }
}

TEST_F(FileListTest, ChoosingParentReplacesTheListAndChoosingAFileFillsTheField) {
  std::string value = dir.file("sub");
  FileNameField* field = new FileNameField(&value, "File", false, kListFiles | kListDirectories, 200);
  Window* window = new Window(0, 0, 79, 5, nullptr, ColorDefault, "W");
  window->add(field);
  field->setWidth(40);
  app->add(window);
  paintAll();
  key(0x3E00);  // F4: the list of "sub"
  PopupWindow* popup = field->historyPopup();
  ASSERT_NE(popup, nullptr);
  // The popup's first child is the list itself. The pointer is kept to show later that the same
  // object is refilled, not replaced.
  FileList* list = static_cast<FileList*>(popup->child(0));
  EXPECT_EQ(names(*list), "inner.txt /. /.. ");
  EXPECT_EQ(row(2, 1, 9), "inner.txt");
  // The words in brackets are added in painting; the entry's text stays "/.", as the names check
  // above shows.
  EXPECT_EQ(row(3, 1, 14), "/.  (this dir)");
  EXPECT_EQ(row(4, 1, 12), "/.. (parent)");
  // The list starts on "inner.txt", so two steps down pass "/." and reach "/..".
  key(kKeyDown);
  key(kKeyDown);
  key(kKeyEnter);  // "(parent)"
  EXPECT_TRUE(app->holds(popup));
  EXPECT_EQ(popup->child(0), list);
  EXPECT_EQ(names(*list), "Zeta a.txt b.txt /. /.. /Alpha /sub ");
  EXPECT_EQ(field->text(), bare(dir));
  EXPECT_EQ(popup->bounds.top, 1);
  key(kKeyHome);
  key(kKeyEnter);  // "Zeta"
  // From here the old popup pointer is only handed to holds for comparison and not followed, since
  // choosing a file has closed the popup.
  EXPECT_FALSE(app->holds(popup));
  EXPECT_EQ(field->text(), dir.file("Zeta"));
  EXPECT_TRUE(field->check());
  window->setfocus(1);
  field->store();
  EXPECT_EQ(value, dir.file("Zeta"));
}

// A name beyond ASCII is typed as the terminal sends it; controls stay out,
// and the byte capacity takes only whole characters.
TEST_F(FileListTest, NameFieldTakesPrintableCharactersBeyondAsciiWithinItsBytes) {
  struct Case {
    const char* typed;
    int capacity;
    const char* text;
  };
  // The NEL literal is split because a hex escape takes in all hex digits that follow, and "b" is
  // one. In the last case two é take 4 bytes, and the 3 bytes of € would make 7, over the capacity
  // of 6.
  const Case cases[] = {
      {"café.txt", 20, "café.txt"},
      {"日本/€ 1.txt", 20, "日本/€1.txt"},  // the blank was never a name character
      {"a\xc2\x85" "b", 20, "ab"},         // the C1 control NEL refused
      {"ab日本語", 10, "ab日本"},             // a third 日本語 would need bytes 9-11
      {"éé€", 6, "éé"},
  };
  Window* window = new Window(0, 0, 79, 5, nullptr, ColorDefault, "W");
  app->add(window);
  // The largest capacity is 20 bytes, so 32 leave room for the terminating zero that the string
  // comparison needs.
  char buffers[std::size(cases)][32] = {};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    FileNameField* field = new FileNameField(buffers[i], "File", true, kListFiles, c.capacity);
    window->add(field);
    field->setfocus(1);
    type(c.typed);
    EXPECT_EQ(field->text(), c.text) << c.typed;
    field->store();
    EXPECT_STREQ(buffers[i], c.text) << c.typed;
  }
}

TEST_F(FileListTest, EscInTheListGivesTheVariableBack) {
  std::string value = dir.file("a.txt");
  FileNameField* field = new FileNameField(&value, "File", false, kListFiles, 200);
  Window* window = new Window(0, 0, 79, 5, nullptr, ColorDefault, "W");
  window->add(field);
  app->add(window);
  paintAll();
  // Down on the field opens the list, as F4 does in the parent test.
  key(kKeyDown);
  ASSERT_TRUE(field->historyOpen());
  key(kKeyEsc);
  EXPECT_FALSE(field->historyOpen());
  EXPECT_EQ(field->text(), value);
}

}  // namespace
}  // namespace tavik
