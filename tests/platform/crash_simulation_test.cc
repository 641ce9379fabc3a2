/*
 * Checks what files and names are left after a simulated loss of power, and that directory syncs
 * work and can be made to fail. Most tests prepare files directly, change them through a
 * CrashSimulatingFileSystem made current for that time, let the crash undo what was not synced,
 * and then read the result from disk. Contents and names are undone separately: a file's sync
 * covers its bytes, its directory's sync covers its name. One test forks, because there the crash
 * really ends the process.
 */
#include "platform/crash_simulation.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "platform/fault_injection.h"
#include "platform/file.h"
#include "tests/support/temp_dir.h"

namespace tavik {
namespace {

using testing::fileExists;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

TEST(CrashPlanTest, ParsesEveryFieldAndRefusesWhatItDoesNotKnow) {
  CrashPlan plan;
  // In order: the number of the fatal call, what happens to data, what happens to names, the seed,
  // threads or inline, the stash directory and the marker. The stash gains a closing slash; the
  // marker may hold colons because nothing is split off after it.
  ASSERT_TRUE(parseCrashPlan("12:last:keep:7:inline:/tmp/st:/tmp/m:x", &plan));
  EXPECT_EQ(plan.nth, 12);
  EXPECT_EQ(plan.data, CrashPlan::Data::kLast);
  EXPECT_EQ(plan.names, CrashPlan::Names::kKeep);
  EXPECT_EQ(plan.seed, 7u);
  EXPECT_FALSE(plan.threads);
  EXPECT_EQ(plan.stash, "/tmp/st/");
  EXPECT_EQ(plan.marker, "/tmp/m:x") << "the marker is the rest";
  // Refused are an empty text, a call number of 0, unknown words, a seed that is no number, an
  // empty stash and a text that stops early. A missing marker is no error; lose() below leaves it
  // out.
  for (const char* bad : {"", "0:all:revert:0:threads:/s", "1:some:revert:0:threads:/s",
                          "1:all:forget:0:threads:/s", "1:all:revert:x:threads:/s",
                          "1:all:revert:0:many:/s", "1:all:revert:0:threads:", "1:all:revert"}) {
    EXPECT_FALSE(parseCrashPlan(bad, &plan)) << bad;
  }
}

// The power lost after a few calls, in this process: crashAtExit does what
// the Nth call would, without ending the program.
class PowerLossTest : public ::testing::Test {
 protected:
  // Runs the calls on a simulated file system and then takes back what the plan says is lost.
  // Files opened inside the callback should be local to it, so that they are closed before the
  // crash. A failed ASSERT in the callback only leaves the callback; the crash still follows.
  void lose(const char* data, const char* names,
            const std::function<void(FileSystem&)>& calls) {
    CrashPlan plan;
    // The call number is far beyond what these tests reach, so the loss comes from crashAtExit
    // alone.
    ASSERT_TRUE(parseCrashPlan(std::string("100000:") + data + ":" + names + ":0:inline:" +
                                   dir.file("stash"),
                               &plan));
    CrashSimulatingFileSystem fs(posixFileSystem(), plan);
    // File::open uses the current file system, so callbacks that ignore their argument still go
    // through fs.
    FileSystem::setCurrent(&fs);
    calls(fs);
    fs.crashAtExit();
    // fs ends with this function, so it must not stay current any longer.
    FileSystem::setCurrent(nullptr);
    EXPECT_FALSE(fileExists(dir.file("stash"))) << "the stash goes with the crash";
  }
  // Opens and closes the file each time, so every append reaches the file system as a write of its
  // own. Without durable, the bytes are handed over but may still be lost in the crash.
  void append(const std::string& name, const std::string& text, bool durable) {
    std::unique_ptr<File> file = File::open(dir.file(name), "ab");
    ASSERT_TRUE(file && file->write(text));
    ASSERT_TRUE(durable ? file->sync() : file->flush());
  }

  TempDir dir;
};

TEST_F(PowerLossTest, AFileLosesWhatItDidNotSyncAllOfItItsLastWriteOrHalfOfThat) {
  struct Case {
    const char* data;
    const char* left;
  } cases[] = {{"all", "synced"}, {"last", "synced one"}, {"torn", "synced one t"}};
  // Two writes are unsynced at the crash, " one" and " two". "all" drops both, "last" drops only "
  // two", and "torn" keeps the first two of its four bytes, " t".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    // Written outside the simulation, this is the state each round starts from.
    writeFile(dir.file("f"), "");
    lose(c.data, "keep", [&](FileSystem&) {
      append("f", "synced", true);
      append("f", " one", false);
      append("f", " two", false);
    });
    EXPECT_EQ(readFile(dir.file("f")), c.left);
  }
}

TEST_F(PowerLossTest, OverwritesTruncationsAndARewriteComeBackUnlessSynced) {
  writeFile(dir.file("over"), "0123456789");
  writeFile(dir.file("cut"), "0123456789");
  writeFile(dir.file("again"), "old text");
  writeFile(dir.file("kept"), "old text");
  lose("all", "keep", [&](FileSystem&) {
    std::unique_ptr<File> over = File::open(dir.file("over"), "r+b");
    ASSERT_TRUE(over && over->seek(4) && over->write("xx") && over->flush());
    std::unique_ptr<File> cut = File::open(dir.file("cut"), "r+b");
    ASSERT_TRUE(cut && cut->truncate(3));
    // Opening with "wb" already empties the file, so the old text has to come back from before the
    // open, not just from before the write.
    std::unique_ptr<File> again = File::open(dir.file("again"), "wb");
    ASSERT_TRUE(again && again->write("new") && again->flush());
    std::unique_ptr<File> kept = File::open(dir.file("kept"), "wb");
    // The sync covers the truncation as well as the new text, so nothing of this file is undone.
    ASSERT_TRUE(kept && kept->write("new") && kept->sync());
  });
  EXPECT_EQ(readFile(dir.file("over")), "0123456789");
  EXPECT_EQ(readFile(dir.file("cut")), "0123456789");
  EXPECT_EQ(readFile(dir.file("again")), "old text");
  EXPECT_EQ(readFile(dir.file("kept")), "new");
}

TEST_F(PowerLossTest, NamesChangedSinceTheirDirectorysSyncGoBackUnlessKept) {
  for (const char* names : {"revert", "keep"}) {
    SCOPED_TRACE(names);
    const bool revert = std::string(names) == "revert";
    TempDir sub;
    writeFile(sub.file("target"), "old");
    writeFile(sub.file("gone"), "was here");
    writeFile(sub.file("moved"), "moved text");
    lose("all", names, [&](FileSystem& fs) {
      int error = 0;
      std::unique_ptr<File> made = File::open(sub.file("target.tmp"), "wb");
      // Synced before the rename, since the directory's sync further down is for names: without
      // this the lost data would leave the target without its new text.
      ASSERT_TRUE(made && made->write("new") && made->sync());
      made.reset();
      ASSERT_TRUE(fs.rename(sub.file("target.tmp"), sub.file("target"), &error));
      ASSERT_TRUE(fs.remove(sub.file("gone"), &error));
      ASSERT_TRUE(fs.rename(sub.file("moved"), sub.file("moved.new"), &error));
      // A new file synced with its directory stays, name and all.
      std::unique_ptr<File> lasting = File::open(sub.file("lasting"), "wb");
      ASSERT_TRUE(lasting && lasting->write("stays") && lasting->sync());
      // The dividing line of this test: names changed before it are durable in both rounds, and
      // only "late" comes after it.
      ASSERT_TRUE(fs.syncDirectory(sub.path(), &error));
      // Its bytes are synced but its name is not, so whether it survives depends on the names mode
      // alone.
      std::unique_ptr<File> late = File::open(sub.file("late"), "wb");
      ASSERT_TRUE(late && late->write("late") && late->sync());
    });
    // Synced after the renames and the removal: those stay.
    EXPECT_EQ(readFile(sub.file("target")), "new");
    EXPECT_EQ(readFile(sub.file("lasting")), "stays");
    EXPECT_FALSE(fileExists(sub.file("gone")));
    EXPECT_FALSE(fileExists(sub.file("moved")));
    EXPECT_EQ(readFile(sub.file("moved.new")), "moved text");
    // Made after it: gone unless the names are kept.
    EXPECT_EQ(fileExists(sub.file("late")), !revert);
    EXPECT_FALSE(fileExists(sub.file("target.tmp")));
  }
}

TEST_F(PowerLossTest, ARemovalOrRenameNotSyncedBringsTheOldFileBack) {
  writeFile(dir.file("gone"), "was here");
  writeFile(dir.file("moved"), "moved text");
  writeFile(dir.file("over"), "replaced");
  lose("all", "revert", [&](FileSystem& fs) {
    int error = 0;
    ASSERT_TRUE(fs.remove(dir.file("gone"), &error));
    // This rename replaces an existing file, so undoing it has to restore two things: the name
    // "moved" and the former contents of "over".
    ASSERT_TRUE(fs.rename(dir.file("moved"), dir.file("over"), &error));
  });
  EXPECT_EQ(readFile(dir.file("gone")), "was here");
  EXPECT_EQ(readFile(dir.file("moved")), "moved text");
  EXPECT_EQ(readFile(dir.file("over")), "replaced");
}

TEST_F(PowerLossTest, ACommitOfTheFileSystemMakesEverythingDurable) {
  writeFile(dir.file("a"), "");
  lose("all", "revert", [&](FileSystem&) {
    // Neither file is synced by itself, and "made" has a new name too; under "all" and "revert"
    // both would go back without the commit.
    append("a", "text", false);
    std::unique_ptr<File> made = File::open(dir.file("made"), "wb");
    ASSERT_TRUE(made && made->write("made") && made->flush());
    // What RawFile::syncFileSystem stands for: syncfs.
    int error = 0;
    std::unique_ptr<RawFile> raw =
        FileSystem::current().open(dir.file("a"), OpenFlags{true, true}, &error);
    ASSERT_TRUE(raw);
    // Called on a handle of "a", yet it must cover "made" as well. The flushes above matter: bytes
    // still in a File's buffer have not reached the file system.
    ASSERT_TRUE(raw->syncFileSystem());
  });
  EXPECT_EQ(readFile(dir.file("a")), "text");
  EXPECT_EQ(readFile(dir.file("made")), "made");
}

// The Nth call ends the program at once, with the crash's exit code and
// the marker saying so; the calls before it happened, it did not.
TEST_F(PowerLossTest, TheNthCallEndsTheProgramInsteadOfHappening) {
  writeFile(dir.file("f"), "");
  // The crash ends the whole process, so a child takes it and the parent looks at what is left.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CrashPlan plan;
    parseCrashPlan("3:all:keep:0:inline:" + dir.file("stash") + ":" + dir.file("marker"), &plan);
    CrashSimulatingFileSystem fs(posixFileSystem(), plan);
    FileSystem::setCurrent(&fs);
    int error = 0;
    // The raw file is used because File would buffer the writes and blur the count. The open
    // itself is not counted.
    std::unique_ptr<RawFile> raw = fs.open(dir.file("f"), OpenFlags{false, true}, &error);
    raw->write("one", 3);   // call 1
    raw->sync();            // call 2
    raw->write("two", 3);   // call 3: the power goes instead
    // Reached only if the third call returned; the child would then exit with 0 and the parent's
    // check of the exit code would fail.
    raw->write("three", 5);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kCrashExitCode);
  EXPECT_EQ(readFile(dir.file("marker")), "call");
  // "one" was synced by call 2, so it stays even though the plan drops all unsynced data.
  EXPECT_EQ(readFile(dir.file("f")), "one");
}

TEST(DirectorySyncTest, SyncsADirectoryAndTellsWhyOneCannotBe) {
  TempDir dir;
  int error = 0;
  EXPECT_TRUE(posixFileSystem().syncDirectory(dir.path(), &error));
  // The file "any" does not exist and need not: only the directory part of the path is synced.
  EXPECT_TRUE(posixFileSystem().syncDirectoryOf(dir.file("any"), &error));
  EXPECT_FALSE(posixFileSystem().syncDirectory(dir.file("missing/"), &error));
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(containingDirectory("a/b/c"), "a/b/");
  // A name without a slash lies in the current directory.
  EXPECT_EQ(containingDirectory("c"), "./");
}

TEST(DirectorySyncTest, FaultInjectionFailsTheNthDirectorySyncOnly) {
  TempDir dir;
  FaultPlan plan;
  ASSERT_TRUE(parseFaultPlan("dirsync:2:EIO", &plan));
  EXPECT_EQ(plan.kind, FaultKind::kSyncDirectory);
  FaultInjectingFileSystem faults(posixFileSystem(), plan);
  int error = 0;
  std::unique_ptr<RawFile> file = faults.open(dir.file("f"), OpenFlags{false, true, true}, &error);
  // If this sync counted, the first directory sync below would be the second call and fail.
  ASSERT_TRUE(file && file->sync()) << "a file's sync is another kind";
  EXPECT_TRUE(faults.syncDirectory(dir.path(), &error));
  EXPECT_FALSE(faults.syncDirectory(dir.path(), &error));
  EXPECT_EQ(error, EIO);
  EXPECT_TRUE(faults.fired());
}

}  // namespace
}  // namespace tavik
