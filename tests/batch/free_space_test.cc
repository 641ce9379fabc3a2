// The two free-space checks, with a file system that reports a chosen amount.

#include <gtest/gtest.h>

#include <cstdlib>

#include "batch/unbatcher.h"
#include "common/settings.h"
#include "platform/file_system.h"
#include "tests/support/batch_generator.h"
#include "tests/support/news_base.h"

namespace tavik::testing {
namespace {

// Answers every free-space question with the same number, whatever the path; all other calls reach
// the real files.
class FixedFreeSpace : public FileSystemWrapper {
 public:
  explicit FixedFreeSpace(uint64_t bytes) : FileSystemWrapper(posixFileSystem()), bytes_(bytes) {}
  std::optional<uint64_t> freeSpace(const std::string&) override { return bytes_; }

 private:
  uint64_t bytes_;
};

struct RunOutput {
  int exitCode;
  std::string out;
};

// Runs the unbatcher in this process so that the file system installed here is the one it asks,
// and returns what it printed on standard output.
RunOutput runInProcess(const NewsBase& base, uint64_t freeBytes, std::vector<std::string> args = {}) {
  setenv("TAVIK", base.root().c_str(), 1);
  FixedFreeSpace fileSystem(freeBytes);
  FileSystem::setCurrent(&fileSystem);
  RunOutput output;
  {
    Settings settings;
    Unbatcher unbatcher(settings);
    // The cast is needed because argv holds char* while the literal is const. The other pointers
    // lead into args, a copy owned by this function, and stay valid for the whole run.
    std::vector<char*> argv = {const_cast<char*>("tavbatch")};
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStdout();
    // The closing null pointer is in the vector but not in the count, hence size() - 1.
    output.exitCode = unbatcher.run(static_cast<int>(argv.size() - 1), argv.data());
    output.out = ::testing::internal::GetCapturedStdout();
  }
  // Done before fileSystem is destroyed, so that the current pointer does not outlive the object.
  FileSystem::setCurrent(nullptr);
  unsetenv("TAVIK");
  return output;
}

// A batch file of exactly size bytes holding one article.
std::string batchOfSize(std::size_t size) {
  std::string head = "Newsgroups: junk\nMessage-ID: <space@h>\n\n";
  // Only the length of this line counts, 14 bytes; the real line below has the same length as long
  // as the article size fits four digits.
  std::string line = "#! rnews 0000\n";
  // For size 1000: 14 bytes of batch line, 40 of headers and 1 line end leave 945 for the body.
  // The article then has 986 bytes, its count reads 0986, and 14 + 986 is 1000 again. A size below
  // 55 would make this unsigned subtraction wrap around.
  std::string body(size - line.size() - head.size() - 1, 'x');
  std::string article = head + body + "\n";
  char count[16];
  std::snprintf(count, sizeof count, "%04zu", article.size());
  return "#! rnews " + std::string(count) + "\n" + article;
}

// processed tells whether the batch gets past the check on its own size, not whether its article
// is filed.
struct SpaceCase {
  const char* name;
  std::size_t batchSize;
  uint64_t freeBytes;
  bool processed;
};

void PrintTo(const SpaceCase& c, std::ostream* os) { *os << c.name; }

class BatchSpaceCheck : public ::testing::TestWithParam<SpaceCase> {};

// The batch needs one and a half times its size; its article needs twice its
// length, checked separately.
TEST_P(BatchSpaceCheck, NeedsOneAndAHalfTimesTheBatch) {
  const SpaceCase& c = GetParam();
  NewsBase base;
  std::string batch = batchOfSize(c.batchSize);
  // Guards the helper: a batch one byte off would move the limit that the cases test to the byte.
  ASSERT_EQ(batch.size(), c.batchSize);
  base.addBatch("b", batch);
  RunOutput run = runInProcess(base, c.freeBytes, {"-d"});
  EXPECT_EQ(run.exitCode, 0);
  // Only the message about the batch is looked for. With 1500 bytes free a batch of 1000 passes,
  // although its article of 986 would need 1972.
  bool refused = run.out.find("Insufficient disk space to unbatch this file\n") != std::string::npos;
  EXPECT_EQ(refused, !c.processed) << run.out;
  // The name of the batch is printed whether or not it is refused, so the message about space can
  // be matched to a file.
  EXPECT_NE(run.out.find("Processing " + base.newsDir() + "b\n"), std::string::npos);
}

// Each size is tried at its limit and one byte below. For 1001 the exact limit is 1501.5, which
// rounds down: 1501 is enough and 1500 is not.
INSTANTIATE_TEST_SUITE_P(Unbatcher, BatchSpaceCheck,
                         ::testing::Values(SpaceCase{"short_by_one", 1000, 1499, false},
                                           SpaceCase{"exact", 1000, 1500, true},
                                           SpaceCase{"odd_size_rounds_down", 1001, 1501, true},
                                           SpaceCase{"odd_size_short", 1001, 1500, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The batch passes its own check, then its article is refused. The batch must stay for a later
// run, with no history line and no text in the group left behind.
TEST(Unbatcher, ArticleWithoutRoomKeepsBatchAndCutsHistoryBack) {
  NewsBase base;
  std::string batch = batchOfSize(1000);
  base.addBatch("b", batch);
  RunOutput run = runInProcess(base, 1500);  // enough for the batch, not twice the article
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.out.find("Out of disk space\n"), std::string::npos) << run.out;
  EXPECT_TRUE(fileExists(base.newsDir() + "b"));
  // A history line left here would make the next run take the article for a duplicate, and it
  // would be lost.
  EXPECT_EQ(base.historyText(), "");
  EXPECT_EQ(readFile(base.groupFile("junk")), "");
}

// Room for the batch and the first copy; asked again, the system has none.
class SpaceRunsOut : public FileSystemWrapper {
 public:
  explicit SpaceRunsOut(uint64_t first) : FileSystemWrapper(posixFileSystem()), first_(first) {}
  std::optional<uint64_t> freeSpace(const std::string&) override {
    // The counter goes up on every call, so only the first answer is first_ and all later ones are
    // 0.
    return calls_++ == 0 ? first_ : 0;
  }

 private:
  uint64_t first_;
  int calls_ = 0;
};

// One article goes to two groups and space ends between the copies. The first copy has to be
// undone, or the retry would store it twice in comp.a.
TEST(Unbatcher, CrossPostWithoutRoomForItsSecondCopyTakesTheFirstBack) {
  NewsBase base(std::vector<Group>{{"comp.a", "compa"}, {"comp.b", "compb"}});
  const std::string text = makeArticle({"Newsgroups: comp.a,comp.b", "Message-ID: <x@h>"},
                                       std::string(980, 'x') + "\n");
  // Only the text of the generated article is filled in; the other three fields stay empty.
  base.addBatch("b", makeBatch({{"", "", "", text}}));
  setenv("TAVIK", base.root().c_str(), 1);
  SpaceRunsOut fileSystem(5 * text.size() / 2);  // 2 copies' worth, not 3
  FileSystem::setCurrent(&fileSystem);
  {
    Settings settings;
    Unbatcher unbatcher(settings);
    char name[] = "tavbatch";
    char* argv[] = {name, nullptr};
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(unbatcher.run(1, argv), 0);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("Out of disk space\n"),
              std::string::npos);
  }
  FileSystem::setCurrent(nullptr);
  unsetenv("TAVIK");
  // In none of its groups, so the next run files it once in each.
  EXPECT_TRUE(fileExists(base.newsDir() + "b"));
  // The text and both index files must be cut back together, since an index record without its
  // text would point past the end of the group file.
  EXPECT_EQ(readFile(base.groupFile("compa")), "");
  EXPECT_EQ(readFile(base.groupFile("compa", ".cdx")), "");
  EXPECT_EQ(readFile(base.groupFile("compa", ".idx")), "");
  EXPECT_EQ(parseActive(base.activeText())[0].high, 0u);
  // This run is a program of its own, started after the fake file system is gone, so it sees the
  // real free space.
  ASSERT_EQ(base.run("batch/tavbatch").exitCode, 0);
  // Comparing the whole file, not searching in it, shows that there is one copy and no remains of
  // the one taken back.
  EXPECT_EQ(readFile(base.groupFile("compa")), text + "@@@@END\r\n");
  EXPECT_EQ(readFile(base.groupFile("compb")), text + "@@@@END\r\n");
}

// With 0 bytes free either check would refuse, so a filed article and a deleted batch mean that
// both were skipped.
TEST(Unbatcher, DashSSkipsBothChecks) {
  NewsBase base;
  base.addBatch("b", batchOfSize(1000));
  RunOutput run = runInProcess(base, 0, {"-s"});
  EXPECT_EQ(run.exitCode, 0);
  // The words "disk space" occur in both messages, so one search rules out the two of them.
  EXPECT_EQ(run.out.find("disk space"), std::string::npos) << run.out;
  EXPECT_FALSE(fileExists(base.newsDir() + "b"));
  EXPECT_EQ(parseActive(base.activeText())[0].high, 1u);
}

}  // namespace
}  // namespace tavik::testing
