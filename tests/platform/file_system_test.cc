/*
 * Runs the POSIX file system layer against real files in a temporary directory, and checks that
 * failures come back as errno values. The tests for a full disk then put a FullDisk in place as
 * the current file system; it forwards to the POSIX one but wraps opened files so that their
 * writes fail. File::open picks up the current file system, so the buffered File meets the failure
 * with no change of its own. The current file system is shared by the process, which is why
 * FullDisk installs itself on construction and puts the default back on destruction.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/environment.h"
#include "platform/file.h"
#include "tests/support/temp_dir.h"

namespace tavik {
namespace {

using testing::fileExists;
using testing::makeDir;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// "*.*" also takes names without a dot, such as README, unlike a shell pattern. A ? stands for
// exactly one character, so "a?c" takes "a1c" but neither "ac" nor "abbc". Case counts, and the
// empty mask does not match "x".
TEST(MatchesMaskTest, StarAndQuestionMarkAsADirectorySearchDoesThem) {
  struct Case {
    const char* name;
    const char* mask;
    bool matches;
  } cases[] = {
      {"comp.cdx", "*.*", true},    {"README", "*.*", true},      {".hidden", "*.*", true},
      {"comp.cdx", "*.cdx", true},  {"comp.idx", "*.cdx", false}, {"comp.cdx.x", "*.cdx", false},
      {"Comp.CDX", "*.cdx", false}, {"a1c", "a?c", true},         {"ac", "a?c", false},
      {"abbc", "a?c", false},       {"anything", "*", true},      {"x", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matchesMask(c.name, c.mask), c.matches) << c.name << " / " << c.mask;
  }
}

// Gives a test its own temporary directory and the file system that is current when the test
// starts.
class PosixFileSystemTest : public ::testing::Test {
 protected:
  FileSystem& fs = FileSystem::current();
  TempDir dir;
};

TEST_F(PosixFileSystemTest, ListDirectoryFiltersByMaskAndTellsKinds) {
  writeFile(dir.file("comp.cdx"), "");
  writeFile(dir.file("comp"), "");
  writeFile(dir.file("misc.cdx"), "");
  writeFile(dir.file(".hidden"), "");
  // The directory's name fits the mask as well, so that a single listing holds both kinds of
  // entry.
  makeDir(dir.file("sub.cdx"));

  std::vector<DirectoryEntry> entries;
  ASSERT_TRUE(fs.listDirectory(dir.path(), "*.cdx", &entries));
  std::vector<std::string> names;
  for (const DirectoryEntry& e : entries) names.push_back(e.name);
  // A directory is read in no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"comp.cdx", "misc.cdx", "sub.cdx"}));
  for (const DirectoryEntry& e : entries) {
    EXPECT_EQ(e.isDirectory, e.name == "sub.cdx") << e.name;
    EXPECT_EQ(e.isRegular, e.name != "sub.cdx") << e.name;
  }

  entries.clear();
  ASSERT_TRUE(fs.listDirectory(dir.path(), "*.*", &entries));
  // The five are comp.cdx, comp, misc.cdx, .hidden and sub.cdx.
  EXPECT_EQ(entries.size(), 5u) << "every name, with or without a dot, never . or ..";

  // A directory given without its trailing "/" still reports kinds.
  entries.clear();
  ASSERT_TRUE(fs.listDirectory(dir.file("sub.cdx"), "*", &entries));
  EXPECT_TRUE(entries.empty());
  entries.clear();
  // dir.path() ends in "/". If a name were joined to the shortened path without a separator, the
  // lookup of its kind would ask about a path that does not exist.
  std::string noSlash = dir.path().substr(0, dir.path().size() - 1);
  ASSERT_TRUE(fs.listDirectory(noSlash, "sub*", &entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].isDirectory);

  EXPECT_FALSE(fs.listDirectory(dir.file("missing"), "*.*", &entries));
}

// Linux takes at most 1024 pieces in one writev call, so these 3001 need several. The six pieces
// of more than 70000 bytes add bulk, so a call may also stop in the middle of a piece, and the
// rest must go on from there.
TEST_F(PosixFileSystemTest, GatheredWriteTakesMorePiecesThanTheSystemDoesAtOnce) {
  OpenFlags flags;
  flags.write = flags.create = flags.truncate = true;
  int error = 0;
  std::unique_ptr<RawFile> raw = fs.open(dir.file("gathered"), flags, &error);
  ASSERT_NE(raw, nullptr);
  std::vector<std::string> texts;
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    texts.push_back(std::to_string(i) + (i % 500 == 0 ? std::string(70000, '.') : ","));
    expected += texts.back();
  }
  texts.push_back("");  // an empty piece at the end is no stopping point
  std::vector<iovec> pieces;
  // The pieces point into the strings, so they are built only once texts has stopped growing: a
  // reallocation would move short strings and leave the pointers dangling.
  for (std::string& text : texts) pieces.push_back({text.data(), text.size()});
  EXPECT_EQ(raw->writeGather(pieces.data(), static_cast<int>(pieces.size())),
            static_cast<long>(expected.size()));
  // Closes the file before its contents are read back by name.
  raw.reset();
  EXPECT_EQ(readFile(dir.file("gathered")), expected);
}

TEST_F(PosixFileSystemTest, RenameReplacesRemoveAndDirectories) {
  writeFile(dir.file("new"), "fresh");
  writeFile(dir.file("old"), "stale");
  int error = 0;
  ASSERT_TRUE(fs.rename(dir.file("new"), dir.file("old"), &error));
  EXPECT_EQ(readFile(dir.file("old")), "fresh");
  EXPECT_FALSE(fileExists(dir.file("new")));

  // The first rename took "new" away, so this one has no source.
  EXPECT_FALSE(fs.rename(dir.file("new"), dir.file("x"), &error));
  EXPECT_EQ(error, ENOENT);
  EXPECT_FALSE(fs.remove(dir.file("new"), &error));
  EXPECT_EQ(error, ENOENT);
  EXPECT_TRUE(fs.remove(dir.file("old"), &error));
  EXPECT_FALSE(fs.exists(dir.file("old")));

  ASSERT_TRUE(fs.makeDirectory(dir.file("d"), &error));
  EXPECT_TRUE(fs.isDirectory(dir.file("d")));
  EXPECT_TRUE(fs.isDirectory(dir.file("d") + "/"));
  EXPECT_TRUE(fs.exists(dir.file("d")));
  // A directory that is already there counts as a failure with EEXIST, so a caller content with an
  // existing one has to check for that value.
  EXPECT_FALSE(fs.makeDirectory(dir.file("d"), &error));
  EXPECT_EQ(error, EEXIST);
  writeFile(dir.file("plain"), "");
  EXPECT_FALSE(fs.isDirectory(dir.file("plain")));
  EXPECT_FALSE(fs.isDirectory(dir.file("missing")));
}

TEST_F(PosixFileSystemTest, RegularFilesAndWritabilityAreToldWithoutOpening) {
  writeFile(dir.file("plain"), "x");
  makeDir(dir.file("sub"));
  // A FIFO is neither a regular file nor a directory, which tells isRegularFile apart from a mere
  // "not a directory".
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  EXPECT_TRUE(fs.isRegularFile(dir.file("plain")));
  EXPECT_FALSE(fs.isRegularFile(dir.file("sub")));
  EXPECT_FALSE(fs.isRegularFile(dir.file("pipe")));
  EXPECT_FALSE(fs.isRegularFile(dir.file("missing")));
  EXPECT_TRUE(fs.isWritable(dir.file("plain")));
  // A FIFO without a reader: asking must not block, as opening it would.
  EXPECT_TRUE(fs.isWritable(dir.file("pipe")));
  EXPECT_FALSE(fs.isWritable(dir.file("missing")));
}

TEST_F(PosixFileSystemTest, NamesKeepTheirCase) {
  // The two names differ only in case and must stay two files, which takes a case-sensitive file
  // system under the temporary directory.
  writeFile(dir.file("Upper"), "U");
  writeFile(dir.file("upper"), "u");
  EXPECT_EQ(readFile(dir.file("Upper")), "U");
  EXPECT_EQ(readFile(dir.file("upper")), "u");
  EXPECT_FALSE(fs.exists(dir.file("UPPER")));
}

TEST_F(PosixFileSystemTest, FreeSpaceOfTheFileSystemHoldingAPath) {
  std::optional<uint64_t> space = fs.freeSpace(dir.path());
  ASSERT_TRUE(space.has_value());
  EXPECT_GT(*space, 0u);
  // No value means that the question failed, which a caller can tell from a disk with zero bytes
  // free.
  EXPECT_FALSE(fs.freeSpace(dir.file("missing/deeper")).has_value());
}

TEST_F(PosixFileSystemTest, CurrentDirectoryIsAbsolute) {
  std::string cwd = fs.currentDirectory();
  ASSERT_FALSE(cwd.empty());
  EXPECT_EQ(cwd[0], '/');
  EXPECT_TRUE(fs.isDirectory(cwd));
}

TEST(EnvironmentTest, VariablesAndTime) {
  ::setenv("TAVIK_FS_TEST_VAR", " value", 1);
  // The leading blank belongs to the value and is kept. An unset variable, below, gives no value
  // instead of an empty string.
  EXPECT_EQ(environmentVariable("TAVIK_FS_TEST_VAR"), std::optional<std::string>(" value"));
  ::unsetenv("TAVIK_FS_TEST_VAR");
  EXPECT_FALSE(environmentVariable("TAVIK_FS_TEST_VAR").has_value());
  EXPECT_GT(currentTime(), int64_t{1700000000});
}

// A disk that is full: every write fails with ENOSPC.
class FullDiskRawFile : public RawFileWrapper {
 public:
  using RawFileWrapper::RawFileWrapper;
  // Nothing is passed on to the wrapped file, so it stays empty. The error is stored before the
  // return because the caller learns the reason from lastError.
  long write(const void*, std::size_t) override {
    error_ = ENOSPC;
    return -1;
  }
  // A failed write's error takes precedence; until there is one, the wrapped file answers.
  int lastError() const override { return error_ ? error_ : RawFileWrapper::lastError(); }

 private:
  // Zero means that no write has failed yet.
  int error_ = 0;
};

// Exists on the stack for the length of a test. Streams are declared after it and so are destroyed
// first, while it is still in place.
class FullDisk : public FileSystemWrapper {
 public:
  FullDisk() : FileSystemWrapper(posixFileSystem()) { FileSystem::setCurrent(this); }
  // Null brings back the POSIX file system, as the last test confirms.
  ~FullDisk() override { FileSystem::setCurrent(nullptr); }

  // Takes ownership of the file the POSIX layer has really opened, so the file exists on disk even
  // though nothing can be written to it.
  std::unique_ptr<RawFile> wrapOpened(std::unique_ptr<RawFile> raw, const std::string&,
                                      const OpenFlags&) override {
    return std::make_unique<FullDiskRawFile>(std::move(raw));
  }
};

// A successful write only means that the bytes fit the buffer. The first flush meets ENOSPC, and
// from then on write, sync and close fail as well, so a caller may check once at the end and still
// learn of it.
TEST(FullDiskTest, FailedWritesShowInErrorFlushSyncAndClose) {
  TempDir dir;
  FullDisk disk;
  std::unique_ptr<File> file = File::open(dir.file("f"), "w");
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->write("buffered\n")) << "nothing has reached the disk yet";
  EXPECT_FALSE(file->error());
  EXPECT_FALSE(file->flush());
  EXPECT_TRUE(file->error());
  EXPECT_EQ(file->lastError(), ENOSPC);
  EXPECT_FALSE(file->write("more")) << "the error is sticky";
  EXPECT_FALSE(file->sync());
  EXPECT_FALSE(file->close());
  EXPECT_EQ(readFile(dir.file("f")), "");
}

// Here sync or close is the first call to send the buffered byte to the disk, so its own result
// must carry the failure.
TEST(FullDiskTest, SyncAndCloseFailWithoutAnExplicitFlush) {
  TempDir dir;
  FullDisk disk;
  std::unique_ptr<File> file = File::open(dir.file("f"), "wb");
  ASSERT_TRUE(file->write("x"));
  EXPECT_FALSE(file->sync());
  EXPECT_TRUE(file->error());

  file = File::open(dir.file("g"), "wb");
  ASSERT_TRUE(file->write("x"));
  EXPECT_FALSE(file->close());

  // A write larger than the buffer reaches the disk at once and fails there.
  file = File::open(dir.file("h"), "wb");
  EXPECT_FALSE(file->write(std::string(200000, 'b')));
  EXPECT_TRUE(file->error());
}

TEST(FullDiskTest, CurrentFileSystemIsRestored) {
  { FullDisk disk; }
  // The addresses are compared, so an equivalent second object would not do.
  EXPECT_EQ(&FileSystem::current(), &posixFileSystem());
}

}  // namespace
}  // namespace tavik
