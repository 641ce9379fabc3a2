#include "platform/write_behind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/file.h"
#include "tests/support/temp_dir.h"

namespace tavik {
namespace {

using testing::readFile;
using testing::TempDir;

constexpr std::size_t kBuffer = File::kBufferSize;

// Told of every system write to a file opened through an
// ObservingFileSystem, from the thread that does it.
struct WriteObserver {
  virtual ~WriteObserver() = default;
  virtual void beforeWrite(const std::string& /*path*/) {}
  virtual void afterWrite(const std::string& /*path*/) {}
};

class ObservedRawFile : public RawFileWrapper {
 public:
  ObservedRawFile(std::unique_ptr<RawFile> target, std::string path, WriteObserver& observer)
      : RawFileWrapper(std::move(target)), path_(std::move(path)), observer_(observer) {}
  long write(const void* data, std::size_t size) override {
    observer_.beforeWrite(path_);
    const long written = RawFileWrapper::write(data, size);
    observer_.afterWrite(path_);
    return written;
  }
  bool usableFromAnyThread() const override { return true; }

 private:
  std::string path_;
  WriteObserver& observer_;
};

class ObservingFileSystem : public FileSystemWrapper {
 public:
  explicit ObservingFileSystem(WriteObserver& observer)
      : FileSystemWrapper(posixFileSystem()), observer_(observer) {}
  std::unique_ptr<RawFile> wrapOpened(std::unique_ptr<RawFile> raw, const std::string& path,
                                      const OpenFlags&) override {
    return std::make_unique<ObservedRawFile>(std::move(raw), path, observer_);
  }

 private:
  WriteObserver& observer_;
};

// Records which file each system write went to, in the order they happened.
struct WriteLog : WriteObserver {
  std::mutex mutex;
  std::vector<std::string> writes;  // path per write
  void beforeWrite(const std::string& path) override {
    std::lock_guard<std::mutex> lock(mutex);
    writes.push_back(path);
  }
};

// The file system in place for one test.
class CurrentFileSystem {
 public:
  explicit CurrentFileSystem(FileSystem& replacement) { FileSystem::setCurrent(&replacement); }
  ~CurrentFileSystem() { FileSystem::setCurrent(nullptr); }
};

// Holds every system write to one file until the test opens the gate (or a
// few seconds pass), logging when each write to any file ended.
struct WriteGate : WriteObserver {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
  bool timedOut = false;
  std::string heldPath;
  std::vector<std::string> done;  // path per finished write, in order

  void openNow() {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    opened.notify_all();
  }
  void beforeWrite(const std::string& path) override {
    if (path != heldPath) return;
    std::unique_lock<std::mutex> lock(mutex);
    if (!opened.wait_for(lock, std::chrono::seconds(5), [&] { return open; })) timedOut = true;
  }
  void afterWrite(const std::string& path) override {
    std::lock_guard<std::mutex> lock(mutex);
    done.push_back(path);
  }
};

struct ModeCase {
  const char* mode;
  bool text;
};

class WriteBehindModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(WriteBehindModeTest, KeepsEveryByteInOrderAndTellsWhereItStands) {
  TempDir dir;
  const ModeCase& mode = GetParam();
  std::unique_ptr<File> a = File::open(dir.file("a"), mode.mode);
  std::unique_ptr<File> b = File::open(dir.file("b"), mode.mode);
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(a->writeBehind());
  ASSERT_TRUE(b->writeBehind());
  std::string expectedA, expectedB;
  // Pieces on both sides of the buffer's size, the two files interleaved.
  const std::size_t sizes[] = {1, 100, kBuffer - 1, kBuffer, 1, 3 * kBuffer + 5, 77, kBuffer + 1};
  int n = 0;
  for (std::size_t size : sizes) {
    std::string piece(size, static_cast<char>('a' + n++ % 26));
    piece.back() = '\n';
    for (auto [file, expected] : {std::pair{a.get(), &expectedA}, std::pair{b.get(), &expectedB}}) {
      ASSERT_TRUE(file->write(piece));
      std::string stored = piece;
      if (mode.text) stored.insert(stored.size() - 1, "\r");
      *expected += stored;
      EXPECT_EQ(file->tell(), static_cast<int64_t>(expected->size()));
    }
  }
  // size() waits for what was handed over.
  EXPECT_EQ(a->size(), static_cast<int64_t>(expectedA.size()));
  EXPECT_TRUE(a->sync());
  EXPECT_TRUE(a->close());
  b.reset();
  EXPECT_EQ(readFile(dir.file("a")), expectedA);
  EXPECT_EQ(readFile(dir.file("b")), expectedB);
}

INSTANTIATE_TEST_SUITE_P(Modes, WriteBehindModeTest,
                         ::testing::Values(ModeCase{"wb", false}, ModeCase{"ab", false},
                                           ModeCase{"w", true}, ModeCase{"a+b", false}));

TEST(WriteBehindTest, AppendingAfterAnEarlierRunContinuesAtTheEnd) {
  TempDir dir;
  testing::writeFile(dir.file("g"), "old\n");
  std::unique_ptr<File> file = File::open(dir.file("g"), "ab");
  ASSERT_TRUE(file->writeBehind());
  EXPECT_EQ(file->tell(), 4);
  file->write(std::string(2 * kBuffer, 'n'));
  file->write("end\n");
  EXPECT_EQ(file->tell(), static_cast<int64_t>(8 + 2 * kBuffer));
  file.reset();
  EXPECT_EQ(readFile(dir.file("g")), "old\n" + std::string(2 * kBuffer, 'n') + "end\n");
}

TEST(WriteBehindTest, WhatIsHandedOverLaterReachesItsFileLater) {
  // A history line must never reach its file before the article it names.
  TempDir dir;
  WriteLog log;
  ObservingFileSystem logging(log);
  CurrentFileSystem current(logging);
  const std::string group = dir.file("group"), history = dir.file("history");
  std::unique_ptr<File> articles = File::open(group, "ab");
  std::unique_ptr<File> lines = File::open(history, "ab");
  ASSERT_TRUE(articles->writeBehind() && lines->writeBehind());
  std::vector<std::string> expected;
  for (int round = 0; round < 50; ++round) {
    articles->write(std::string(kBuffer / 3 + round, 'x'));
    if (round % 3 == 2) {
      // Filled buffers went out already; this flush hands over the rest.
      articles->flush();
      lines->write("line\n");
      lines->flush();
    }
  }
  articles->close();
  lines->close();
  // Reconstruct what the order must have been: every history write comes
  // after a group write, and no history write comes first.
  ASSERT_FALSE(log.writes.empty());
  EXPECT_EQ(log.writes.front(), group);
  int historyWrites = 0, groupWrites = 0;
  for (const std::string& path : log.writes) {
    if (path == history) {
      ++historyWrites;
      // The group's bytes handed over before this line are all out: 50
      // rounds of a third of a buffer and more each come to at least one
      // block per flush.
      EXPECT_GE(groupWrites, historyWrites);
    } else {
      ++groupWrites;
    }
  }
  EXPECT_EQ(historyWrites, 16);
  EXPECT_EQ(readFile(history).size(), 16u * 5);
}

TEST(WriteBehindTest, ALineInSubmissionOrderWaitsForEveryFileWrittenSideBySide) {
  // The group files go out on writer threads of their own; the history
  // line handed over after them must still wait for a group write held up.
  TempDir dir;
  WriteGate gate;
  ObservingFileSystem gated(gate);
  CurrentFileSystem current(gated);
  const std::string held = dir.file("held"), other = dir.file("other"),
                    history = dir.file("history");
  gate.heldPath = held;
  std::unique_ptr<File> slow = File::open(held, "ab");
  std::unique_ptr<File> fast = File::open(other, "ab");
  std::unique_ptr<File> lines = File::open(history, "ab");
  ASSERT_TRUE(slow->writeBehind(WriteBehind::Order::kOwnFile) &&
              fast->writeBehind(WriteBehind::Order::kOwnFile) && lines->writeBehind());
  slow->write(std::string(100, 's'));
  slow->flush();
  fast->write(std::string(100, 'f'));
  lines->write("line\n");
  lines->flush();
  // A file in its own order does not wait for the held one where there is
  // more than one writer thread.
  fast->close();
  const bool sideBySide = WriteBehind::shared().writerThreads() > 1;
  {
    std::lock_guard<std::mutex> lock(gate.mutex);
    if (sideBySide) {
      EXPECT_EQ(gate.done, std::vector<std::string>{other});
    }
  }
  // Time for a history write that did not wait to show.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  gate.openNow();
  lines->close();
  slow->close();
  EXPECT_FALSE(gate.timedOut);
  ASSERT_EQ(gate.done.size(), 3u);
  EXPECT_LT(std::find(gate.done.begin(), gate.done.end(), held),
            std::find(gate.done.begin(), gate.done.end(), history));
  EXPECT_EQ(readFile(history), "line\n");
  EXPECT_EQ(readFile(held), std::string(100, 's'));
}

TEST(WriteBehindTest, FailedWriteShowsAsAnErrorAndStopsTheStream) {
  // /dev/full refuses every write with ENOSPC, like a full disk.
  std::unique_ptr<File> file = File::open("/dev/full", "wb");
  if (!file) GTEST_SKIP() << "no /dev/full";
  ASSERT_TRUE(file->writeBehind());
  for (int i = 0; i < 4; ++i) file->write(std::string(kBuffer, 'x'));
  EXPECT_FALSE(file->sync());
  EXPECT_TRUE(file->error());
  EXPECT_EQ(file->lastError(), ENOSPC);
  EXPECT_FALSE(file->write(std::string(kBuffer, 'y')) && file->flush());
  EXPECT_FALSE(file->close());
}

TEST(WriteBehindTest, FilesOfATestWrapperWriteForThemselves) {
  TempDir dir;
  FaultPlan never;
  never.kind = FaultKind::kWrite;
  never.nth = 1000000;
  never.error = EIO;
  FaultInjectingFileSystem faulty(posixFileSystem(), never);
  CurrentFileSystem current(faulty);
  std::unique_ptr<File> file = File::open(dir.file("f"), "wb");
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(file->writeBehind());
  EXPECT_TRUE(file->write("still written"));
  file.reset();
  EXPECT_EQ(readFile(dir.file("f")), "still written");
}

TEST(SyncAllTest, SyncsEveryFileAndNamesTheFirstThatFailed) {
  // Side by side on the system's files; through a wrapper that fails the
  // second sync (and every later one, as a failed disk does), one by one.
  TempDir dir;
  for (bool wrapped : {false, true}) {
    FaultPlan secondSync;
    secondSync.kind = FaultKind::kSync;
    secondSync.nth = 2;
    secondSync.error = EIO;
    FaultInjectingFileSystem faulty(posixFileSystem(), secondSync);
    std::optional<CurrentFileSystem> current;
    if (wrapped) current.emplace(faulty);
    std::vector<std::unique_ptr<File>> files;
    std::vector<File*> list;
    for (const char* name : {"a", "b", "c"}) {
      files.push_back(File::open(dir.file(name), "wb"));
      ASSERT_NE(files.back(), nullptr);
      files.back()->writeBehind();
      files.back()->write(std::string(kBuffer + 1, *name));
      list.push_back(files.back().get());
    }
    File* failed = nullptr;
    EXPECT_EQ(File::syncAll(list, &failed), !wrapped);
    if (wrapped) {
      EXPECT_EQ(failed, list[1]);
      EXPECT_EQ(failed->lastError(), EIO);
    }
    files.clear();
    EXPECT_EQ(readFile(dir.file("c")), std::string(kBuffer + 1, 'c')) << wrapped;
  }
}

TEST(SyncAllTest, ManyFilesAreCommittedTogetherAndAFailedOneIsNamed) {
  // Enough files for one commit of their file system instead of a sync
  // each; the third refuses its bytes, as a full disk does.
  TempDir dir;
  std::vector<std::unique_ptr<File>> files;
  std::vector<File*> list;
  for (int i = 0; i < 6; ++i) {
    files.push_back(i == 2 ? File::open("/dev/full", "wb")
                           : File::open(dir.file(std::to_string(i)), "wb"));
    if (!files.back()) GTEST_SKIP() << "no /dev/full";
    files.back()->writeBehind();
    files.back()->write(std::string(kBuffer + 7, static_cast<char>('a' + i)));
    list.push_back(files.back().get());
  }
  ASSERT_GE(list.size(), File::kGatheredSyncFiles);
  File* failed = nullptr;
  EXPECT_FALSE(File::syncAll(list, &failed));
  EXPECT_EQ(failed, list[2]);
  EXPECT_EQ(failed->lastError(), ENOSPC);
  list.erase(list.begin() + 2);
  EXPECT_TRUE(File::syncAll(list, &failed));
  files.clear();
  EXPECT_EQ(readFile(dir.file("5")), std::string(kBuffer + 7, 'f'));
}

TEST(CommitInBackgroundTest, WritesGoOnAndASyncAfterwardsStillSucceeds) {
  TempDir dir;
  std::unique_ptr<File> file = File::open(dir.file("g"), "ab");
  ASSERT_TRUE(file->writeBehind());
  std::string expected;
  for (int round = 0; round < 5; ++round) {
    const std::string piece(kBuffer / 2 + round, static_cast<char>('p' + round));
    ASSERT_TRUE(file->write(piece));
    expected += piece;
    ASSERT_TRUE(file->commitInBackground());
  }
  EXPECT_TRUE(file->sync());
  EXPECT_EQ(file->tell(), static_cast<int64_t>(expected.size()));
  file.reset();
  EXPECT_EQ(readFile(dir.file("g")), expected);
}

// A file system whose files can be committed as a whole (as the system's
// can with syncfs), holding every write until the gate opens and logging
// writes and commits in the order they happen; a commit fails when told.
class CommittingFileSystem : public FileSystemWrapper {
 public:
  CommittingFileSystem() : FileSystemWrapper(posixFileSystem()) {}
  std::unique_ptr<RawFile> wrapOpened(std::unique_ptr<RawFile> raw, const std::string&,
                                      const OpenFlags&) override {
    return std::make_unique<Raw>(std::move(raw), *this);
  }
  WriteGate gate;
  std::mutex mutex;
  std::vector<std::string> log;
  bool failCommits = false;

 private:
  class Raw : public RawFileWrapper {
   public:
    Raw(std::unique_ptr<RawFile> target, CommittingFileSystem& fs)
        : RawFileWrapper(std::move(target)), fs_(fs) {}
    long write(const void* data, std::size_t size) override {
      fs_.gate.beforeWrite("held");
      const long n = RawFileWrapper::write(data, size);
      std::lock_guard<std::mutex> lock(fs_.mutex);
      fs_.log.push_back("write");
      return n;
    }
    bool usableFromAnyThread() const override { return true; }
    bool canSyncFileSystem() const override { return true; }
    uint64_t fileSystemId() const override { return 1; }
    bool syncFileSystem() override {
      std::lock_guard<std::mutex> lock(fs_.mutex);
      fs_.log.push_back("commit");
      if (fs_.failCommits) {
        failed_ = true;
        return false;
      }
      return target().sync();
    }
    int lastError() const override { return failed_ ? EIO : RawFileWrapper::lastError(); }

   private:
    CommittingFileSystem& fs_;
    bool failed_ = false;
  };
};

bool madeWithin(const WriteBehind::Commit& commit, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!commit.done.load() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return commit.done.load();
}

TEST(CommitInBackgroundTest, ACommitIsMadeOnlyAfterTheWritesHandedOverBeforeIt) {
  TempDir dir;
  CommittingFileSystem fs;
  fs.gate.heldPath = "held";
  CurrentFileSystem current(fs);
  std::unique_ptr<File> file = File::open(dir.file("g"), "ab");
  ASSERT_TRUE(file->writeBehind());
  ASSERT_TRUE(file->write(std::string(kBuffer + 10, 'x')));
  std::shared_ptr<WriteBehind::Commit> made;
  ASSERT_TRUE(file->commitInBackground(&made));
  ASSERT_TRUE(made);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(made->done.load()) << "made while a write before it is held";
  fs.gate.openNow();
  ASSERT_TRUE(madeWithin(*made, std::chrono::seconds(5)));
  EXPECT_TRUE(made->made());
  std::lock_guard<std::mutex> lock(fs.mutex);
  ASSERT_FALSE(fs.log.empty());
  EXPECT_EQ(fs.log.back(), "commit");
  EXPECT_EQ(std::count(fs.log.begin(), fs.log.end(), "write"), 1);
  EXPECT_FALSE(fs.gate.timedOut);
}

TEST(CommitInBackgroundTest, AFailedCommitSaysSoAndIsTheFilesError) {
  TempDir dir;
  CommittingFileSystem fs;
  fs.failCommits = true;
  CurrentFileSystem current(fs);
  std::unique_ptr<File> file = File::open(dir.file("g"), "ab");
  ASSERT_TRUE(file->writeBehind());
  ASSERT_TRUE(file->write("text"));
  std::shared_ptr<WriteBehind::Commit> made;
  ASSERT_TRUE(file->commitInBackground(&made));
  ASSERT_TRUE(made && madeWithin(*made, std::chrono::seconds(5)));
  EXPECT_FALSE(made->made());
  EXPECT_EQ(made->error.load(), EIO);
  EXPECT_FALSE(file->sync());
}

TEST(CommitInBackgroundTest, NoCommitTellsOfOtherFilesWhereTheFileSystemCannotBeCommitted) {
  TempDir dir;
  std::shared_ptr<WriteBehind::Commit> made = std::make_shared<WriteBehind::Commit>();
  WriteLog log;
  ObservingFileSystem observing(log);
  CurrentFileSystem current(observing);
  std::unique_ptr<File> observed = File::open(dir.file("o"), "ab");
  ASSERT_TRUE(observed->writeBehind()) << "its files are usable from any thread";
  ASSERT_TRUE(observed->write("text"));
  ASSERT_TRUE(observed->commitInBackground(&made));
  EXPECT_FALSE(made) << "a commit of one file says nothing of the others";
  EXPECT_TRUE(observed->sync());
}

TEST(CloseInBackgroundTest, AReplacedFileClosesAndItsReplacementStays) {
  TempDir dir;
  testing::writeFile(dir.file("old"), "old text");
  testing::writeFile(dir.file("new"), "new text");
  std::unique_ptr<File> old = File::open(dir.file("old"), "rb");
  ASSERT_NE(old, nullptr);
  int error = 0;
  ASSERT_TRUE(FileSystem::current().rename(dir.file("new"), dir.file("old"), &error));
  EXPECT_TRUE(old->closeInBackground());
  old.reset();
  EXPECT_EQ(readFile(dir.file("old")), "new text");
}

}  // namespace
}  // namespace tavik
