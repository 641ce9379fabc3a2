/*
 * Checks how the active file becomes a sorted list of groups and is written back. parseActiveLine
 * turns one line into an ActiveLine, a BaseGroup is built from that and formats it again, and
 * BaseGroupList reads the whole file while copying it to active.tmp. Changes to groups stay in
 * memory until writeActive replaces the file. The base directory must be set and the file written
 * before a list is made, because the constructor reads it. Errors there end the process, so those
 * cases run as exit tests.
 */
#include "newsbase/active_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "common/ini_item.h"
#include "platform/file_system.h"
#include "tests/support/temp_dir.h"

namespace tavik {
namespace {

using testing::fileExists;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// The flag after the counts may be missing, but both counts must be there, fit a signed 32-bit
// number and have low no greater than high. A name may have 60 characters. With 61, the last "n"
// is read as the file field, "file" lands where low belongs and the line is refused.
TEST(ActiveLineTest, ScansFourFieldsAndRefusesNegativeCounts) {
  struct Case {
    std::string line;
    bool ok;
    const char* name;
    const char* file;
    uint32_t low;
    uint32_t high;
  } cases[] = {
      {"junk junk 0 0 y\r\n", true, "junk", "junk", 0, 0},
      {"comp.lang.c complang 00000002 00000005 y\n", true, "comp.lang.c", "complang", 2, 5},
      {"misc.test misc 7 7", true, "misc.test", "misc", 7, 7},
      {"big big 2147483640 2147483647 y\n", true, "big", "big", 2147483640u, 2147483647u},
      {"big big 4294967290 4294967295 y\n", false, "", "", 0, 0},  // past 32-bit signed
      {"neg neg -1 2 y\n", false, "", "", 0, 0},
      {"alt.evil ../../ab 0 0 y\n", false, "", "", 0, 0},  // would write outside newsbase/
      {"alt.evil a/b 0 0 y\n", false, "", "", 0, 0},
      {"alt.evil .. 0 0 y\n", false, "", "", 0, 0},
      {"alt.evil . 0 0 y\n", false, "", "", 0, 0},
      {"junk junk 9 2 y\r\n", false, "", "", 0, 0},
      {"wide wide 0 32767 y\n", true, "wide", "wide", 0, 32767},
      {"wide wide 0 32768 y\n", true, "wide", "wide", 0, 32768},
      {"wide wide 0 65536 y\n", true, "wide", "wide", 0, 65536},
      {"wide wide 0 2147483647 y\n", true, "wide", "wide", 0, 2147483647u},
      {"junk junk 5\n", false, "", "", 0, 0},
      {"junk\n", false, "", "", 0, 0},
      {"\r\n", false, "", "", 0, 0},
      {"", false, "", "", 0, 0},
      {"junk junk x 5 y\n", false, "", "", 0, 0},
      // Too long a field is cut and the rest read as the next field.
      {"g averylongname 1 2 y\n", false, "", "", 0, 0},
      {std::string(61, 'n') + " file 1 2 y\n", false, "", "", 0, 0},
      {std::string(60, 'n') + " file 1 2 y\n", true, "", "file", 1, 2},
  };
  for (const Case& c : cases) {
    ActiveLine fields;
    EXPECT_EQ(parseActiveLine(c.line, &fields), c.ok) << c.line;
    if (!c.ok) continue;
    // An empty name in the table stands for the sixty-letter one, which is built at run time.
    if (*c.name) {
      EXPECT_EQ(fields.name, c.name) << c.line;
    } else {
      EXPECT_EQ(fields.name, std::string(60, 'n'));
    }
    EXPECT_EQ(fields.file, c.file) << c.line;
    EXPECT_EQ(fields.low, c.low) << c.line;
    EXPECT_EQ(fields.high, c.high) << c.line;
  }
}

TEST(BaseGroupTest, ActiveLineAndPaths) {
  ActiveLine fields{"junk", "junk", 0, 3};
  BaseGroup group(fields, "/news/newsbase/");
  EXPECT_EQ(group.activeLine(), "junk junk 00000000 00000003 y\n");
  // The count is the difference of the two numbers: 3 - 0 gives 3.
  EXPECT_EQ(group.count(), 3);
  EXPECT_EQ(group.filePath(""), "/news/newsbase/junk");
  EXPECT_EQ(group.filePath(".cdx"), "/news/newsbase/junk.cdx");
  group.setLow(123456789);
  group.setHigh(123456790);
  // Eight digits are a minimum width, so a number with nine is written in full and not cut.
  EXPECT_EQ(group.activeLine(), "junk junk 123456789 123456790 y\n");
}

class ActiveFileTest : public ::testing::Test {
 protected:
  // baseDir is given the address of items, so items must be declared before it: members are built
  // in the order of their declaration and destroyed in reverse.
  ActiveFileTest() : baseDir("BaseDir", "", &items) { baseDir.set(dir.path()); }

  std::string path(const char* name = "active") const { return dir.file(name); }

  std::unique_ptr<BaseGroupList> read() {
    // The list does not create groups itself but calls this function for them, passing the parsed
    // fields and the directory that the group's file paths start with.
    return std::make_unique<BaseGroupList>(
        baseDir, [](const ActiveLine& fields, const std::string& newsbaseDir) {
          return new BaseGroup(fields, newsbaseDir);
        });
  }

  static std::vector<std::string> names(const BaseGroupList& list) {
    std::vector<std::string> result;
    for (int i = 0; i < list.groups().count(); ++i) result.push_back(list.groups().at(i)->name());
    return result;
  }

  TempDir dir;
  IniItemList items;
  DirIniItem baseDir;
};

TEST_F(ActiveFileTest, GroupsAreSortedCaseSensitivelyAndCopiedToActiveTmp) {
  std::string text =
      "misc.test misc 00000000 00000004 y\r\n"
      "alt.Zebra zebra 1 1 y\n"
      "Comp.os compos 0 0 y\r\n"
      "alt.apple apple 2 9 y\r\n";
  writeFile(path(), text);
  std::unique_ptr<BaseGroupList> list = read();
  // Byte order puts capitals first: "C" sorts before "a", and "alt.Zebra" before "alt.apple".
  EXPECT_EQ(names(*list),
            (std::vector<std::string>{"Comp.os", "alt.Zebra", "alt.apple", "misc.test"}));
  // The copy keeps the original order and the mixed line ends; sorting affects only the list in
  // memory.
  EXPECT_EQ(readFile(path("active.tmp")), text);
  // Lookup ignores case although sorting does not, and it needs the whole name: "misc" alone finds
  // nothing.
  BaseGroup* misc = list->find("MISC.Test");
  ASSERT_NE(misc, nullptr);
  EXPECT_EQ(misc->high(), 4u);
  EXPECT_EQ(misc->filePath(".cdx"), dir.path() + "newsbase/misc.cdx");
  EXPECT_EQ(list->find("misc"), nullptr);
}

TEST_F(ActiveFileTest, CtrlZLineEndsTheFileForReadersAndTheRewrite) {
  // Group a after the Ctrl-Z line is neither listed nor copied, so the rewrite drops it from the
  // file for good.
  writeFile(path(), "b b 0 0 y\r\n\x1A\r\na a 0 0 y\r\n");
  std::unique_ptr<BaseGroupList> list = read();
  EXPECT_EQ(names(*list), (std::vector<std::string>{"b"}));
  EXPECT_EQ(readFile(path("active.tmp")), "b b 0 0 y\r\n");
  list->writeActive();
  EXPECT_EQ(readFile(path()), "b b 00000000 00000000 y\r\n");
}

TEST_F(ActiveFileTest, LongLineIsOneCorruptLine) {
  // A line longer than the read limit whose tail would scan as a group.
  std::string line = "x.y xy 0 0 y" + std::string(1100, ' ') + "tail tail 0 0 y\n";
  writeFile(path(), line + "ok ok 0 0 y\n");
  std::unique_ptr<BaseGroupList> list = read();
  EXPECT_EQ(names(*list), (std::vector<std::string>{"ok", "x.y"}));
  EXPECT_EQ(readFile(path("active.tmp")), line + "ok ok 0 0 y\n");
}

TEST_F(ActiveFileTest, WriteActiveReplacesTheFileInTextMode) {
  writeFile(path(), "junk junk 0 0 y\nalt.test test 00000001 00000002 y\n");
  std::unique_ptr<BaseGroupList> list = read();
  list->find("junk")->setHigh(3);
  list->writeActive();
  EXPECT_EQ(readFile(path()),
            "alt.test test 00000001 00000002 y\r\n"
            "junk junk 00000000 00000003 y\r\n");
  // Both working files are gone after a successful write.
  EXPECT_FALSE(fileExists(path("active.tmp")));
  EXPECT_FALSE(fileExists(path("active.new")));
}

TEST_F(ActiveFileTest, AddAndRemoveKeepTheSelectionOnItsGroup) {
  writeFile(path(), "b b 0 0 y\nd d 0 0 y\n");
  std::unique_ptr<BaseGroupList> list = read();
  // The selection is an index. Adding a and c moves d from 1 to 3, and removing b moves it to 2,
  // so the list has to adjust the number each time to stay on the same group.
  list->setSelected(1);  // d
  ActiveLine a{"a", "a", 0, 0};
  ActiveLine c{"c", "c", 0, 0};
  list->add(new BaseGroup(a, ""));
  list->add(new BaseGroup(c, ""));
  EXPECT_EQ(names(*list), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(list->groups().at(list->selected())->name(), "d");
  EXPECT_NE(list->find("C"), nullptr) << "lookups see added groups";
  BaseGroup* b = list->find("b");
  // remove only takes the group out of the list; freeing it is then up to the caller.
  list->remove(b);
  delete b;
  EXPECT_EQ(list->find("b"), nullptr) << "lookups forget removed groups";
  EXPECT_EQ(list->groups().at(list->selected())->name(), "d");
  BaseGroup* d = list->find("d");
  list->remove(d);
  delete d;
  // Removing the selected last group leaves a and c, so the index drops from 2 to 1.
  EXPECT_EQ(list->selected(), 1) << "the selection stays inside the list";
}

TEST_F(ActiveFileTest, MissingActiveFileIsFatal) {
  // EXPECT_EXIT runs the statement in a child process, so the exit does not end the test run. The
  // expected text is a regular expression matched against stderr.
  EXPECT_EXIT(read(), ::testing::ExitedWithCode(1), "cannot open " + dir.path() + "active\n");
}

TEST_F(ActiveFileTest, CorruptLinesAreFatalWithTheLine) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"good good 0 0 y\r\n\r\nlater later 0 0 y\r\n", "active file corrupt\n\r\n"},
      {"junk junk 9 2 y\r\n", "active file corrupt\njunk junk 9 2 y\r\n"},
      {"junk junk 0\n", "active file corrupt\njunk junk 0\n"},
      {"a same 0 0 y\r\nb same 0 0 y\r\n", "active file corrupt\nb same 0 0 y\r\n"},
  };
  // The cases are an empty line between good ones, low above high, a missing count, and two groups
  // sharing one file, where the second line is reported. The anchors make sure that nothing else
  // is printed.
  for (const Case& c : cases) {
    writeFile(path(), c.text);
    EXPECT_EXIT(read(), ::testing::ExitedWithCode(1), std::string("^") + c.message + "\n$")
        << c.text;
  }
}

// Every write fails, as on a full disk.
class FullDisk : public FileSystemWrapper {
 public:
  // Takes over as the current file system for as long as the object lives, passing calls on to the
  // POSIX one.
  FullDisk() : FileSystemWrapper(posixFileSystem()) { FileSystem::setCurrent(this); }
  ~FullDisk() override { FileSystem::setCurrent(nullptr); }

  class Raw : public RawFileWrapper {
   public:
    using RawFileWrapper::RawFileWrapper;
    long write(const void*, std::size_t) override { return -1; }
    // ENOSPC is what lets the caller report a full disk rather than some other write error.
    int lastError() const override { return ENOSPC; }
  };

  std::unique_ptr<RawFile> wrapOpened(std::unique_ptr<RawFile> raw, const std::string&,
                                      const OpenFlags& flags) override {
    // Files opened only for reading are passed through unchanged, so just the writing side fails.
    if (flags.write) return std::make_unique<Raw>(std::move(raw));
    return raw;
  }
};

TEST_F(ActiveFileTest, DiskFullWhileWritingLeavesActiveAlone) {
  const char text[] = "junk junk 0 0 y\r\n";
  writeFile(path(), text);
  std::unique_ptr<BaseGroupList> list = read();
  // The full disk is created inside the statement and so exists only in the child process; the
  // parent can still read the file afterwards.
  EXPECT_EXIT(
      {
        FullDisk disk;
        list->writeActive();
      },
      ::testing::ExitedWithCode(1), "^Out of disk space writing active file\n$");
  // The failed write must leave the old text complete, so active may not be touched before the new
  // text is safely written.
  EXPECT_EQ(readFile(path()), text);
}

TEST_F(ActiveFileTest, UnwritableActiveNewIsFatal) {
  writeFile(path(), "junk junk 0 0 y\r\n");
  std::unique_ptr<BaseGroupList> list = read();
  // A directory of that name makes opening active.new for writing fail.
  testing::makeDir(path("active.new"));
  EXPECT_EXIT(list->writeActive(), ::testing::ExitedWithCode(1),
              "Error opening new newsgroups index\n" + dir.path() + "active.new\nusing mode w");
}

}  // namespace
}  // namespace tavik
