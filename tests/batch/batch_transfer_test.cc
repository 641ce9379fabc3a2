// Batches that are not what their counts say: counts that swallow the
// articles after them, articles broken off by a transfer that ended or is
// still going on, batches that grow while they are filed, articles too long
// for the index.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "batch/unbatcher.h"
#include "common/settings.h"
#include "platform/file_system.h"
#include "tests/batch/news_base_check.h"
#include "tests/support/batch_generator.h"
#include "tests/support/news_base.h"
#include "tests/support/line_ends.h"

namespace tavik::testing {
namespace {

const char* const kTavbatch = "batch/tavbatch";
const std::vector<Group> kGroups = {{"comp.a", "compa"}};

// The id goes into both the Subject and the Message-ID, so article("a", ...) shows up as <a@h> in
// warnings and in the history.
std::string article(const std::string& id, const std::string& body) {
  return makeArticle({"Newsgroups: comp.a", "Subject: s " + id, "Message-ID: <" + id + "@h>"},
                     body);
}

// The count is written as given and need not match the text, which lets a case announce too much,
// too little or zero.
std::string counted(const std::string& text, long count) {
  return "#! rnews " + std::to_string(count) + "\n" + text;
}

std::string exact(const std::string& text) { return counted(text, static_cast<long>(text.size())); }

// One batch and what a run must make of it: stored lists the texts comp.a has to hold afterwards,
// in order and byte for byte.
struct CountCase {
  const char* name;
  std::string batch;
  std::vector<std::string> stored;
  std::string warning;  // expected on standard error; empty for none
};

// GoogleTest finds this overload by argument-dependent lookup and shows the case name in a failure
// message instead of the raw bytes of the struct.
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class CountsInBatch : public ::testing::TestWithParam<CountCase> {};

// A wrong count is a matter for a warning, not for the exit code: each case must end with 0, the
// listed texts stored and the batch gone.
TEST_P(CountsInBatch, EachArticleIsFiledAsItsCountsAgree) {
  const CountCase& c = GetParam();
  NewsBase base(kGroups);
  base.addBatch("b", c.batch);
  // A batch that breaks off and was not aged is reported as still in transfer, as a later test
  // shows; ageing makes the run take what is there as final.
  base.ageBatch("b");
  ProgramResult result = base.run(kTavbatch);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  expectGroupHolds(base, "comp.a", "compa", c.stored);
  if (c.warning.empty()) {
    EXPECT_EQ(result.err, "");
  } else {
    // The whole of standard error is compared, so a second warning, for instance about an article
    // after the miscounted one, fails the case too.
    EXPECT_EQ(result.err, c.warning);
  }
  EXPECT_FALSE(fileExists(base.newsDir() + "b"));
}

const std::string kA = article("a", "first\n");
const std::string kB = article("b", "second\n");
const std::string kC = article("c", "third\n");
const std::string kQuoting = article("q", "a quoted batch line:\n#! rnews 1234\nend\n");
const std::string kLong = article("long", std::string(600, 'x') + "\n");
const std::string kNoLineEnd = [] {
  std::string text = article("z", "no line end\n");
  text.pop_back();
  return text;
}();
const std::string kWithCr = article("cr", "stray\rreturns\r\n");
// News servers keep a bare carriage return in a body and count it.
const std::string kBareCr1 = article("cr1", "one\rbare return\n");
const std::string kBareCr2 = article("cr2", "and\ranother\n");
// After a carriage return, the body quotes a batch line and a whole article
// that would lead on exactly to the next real one.
const std::string kForged = article("forged", "planted\n");
const std::string kForger = article("forger", "see\rbelow\n" + exact(kForged));
// The DOS transport's CR LF text, counted without its carriage returns.
std::string dosCounted(const std::string& text) {
  return counted(crlf(text), static_cast<long>(text.size()));
}
// An article whose count fits read both ways: as bytes it ends at the next
// batch line, without its carriage returns it would end one article later.
const std::string kShort = article("y", "short\n");
const std::string kCrLine = article("x", std::string(exact(kShort).size(), '\r') + "\n");

INSTANTIATE_TEST_SUITE_P(
    Tavbatch, CountsInBatch,
    ::testing::Values(
        CountCase{"CountTooLargeIsCutAtTheArticlesItSwallowed",
                  counted(kA, 500) + exact(kB) + exact(kC),
                  {kA, kB, kC},
                  "Character count wrong in article <a@h> in comp.a\n"},
        CountCase{"CountTooLargeBeforeTrailingBlankLines",
                  counted(kA, 300) + exact(kB) + "\n\n",
                  {kA, kB + "\n\n"},
                  "Character count wrong in article <a@h> in comp.a\n"},
        CountCase{"CountThatTookInCarriageReturns", exact(kWithCr) + exact(kB), {kWithCr, kB}, ""},
        CountCase{"TwoBareCarriageReturnsCountedAsBytes",
                  exact(kBareCr1) + exact(kBareCr2) + exact(kC),
                  {kBareCr1, kBareCr2, kC},
                  ""},
        CountCase{"QuotedBatchLineAfterACarriageReturnStaysBodyText",
                  exact(kForger) + exact(kB),
                  {kForger, kB},
                  ""},
        CountCase{"CountWithoutCarriageReturns",
                  dosCounted(kA) + dosCounted(kB),
                  {crlf(kA), crlf(kB)},
                  ""},
        CountCase{"BothReadingsFitAndBytesWin",
                  exact(kCrLine) + exact(kShort) + exact(kC),
                  {kCrLine, kShort, kC},
                  ""},
        CountCase{"CountTooLargeSwallowedArticlesCountedEitherWay",
                  counted(kA, 500) + exact(kBareCr1) + dosCounted(kC),
                  {kA, kBareCr1, crlf(kC)},
                  "Character count wrong in article <a@h> in comp.a\n"},
        CountCase{"QuotedBatchLineStaysBodyText", exact(kQuoting) + exact(kB), {kQuoting, kB}, ""},
        CountCase{"ZeroCountAtTheEndWithoutALineEnd",
                  exact(kA) + counted(kNoLineEnd, 0),
                  {kA, kNoLineEnd + "\n"},
                  ""},
        CountCase{"SwallowedLineThatDoesNotChainStaysBodyText",
                  counted(kA + "#! rnews 9999\nnot an article\n", 400) + exact(kLong),
                  {kA + "#! rnews 9999\nnot an article\n", kLong},
                  "Character count wrong in article <a@h> in comp.a\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A count of 0 before the next batch line (or the end) is an empty article,
// not one without a count that would take in the article after it.
TEST(Tavbatch, ZeroCountBeforeTheNextArticleOrTheEndIsSkippedAsEmpty) {
  NewsBase base(kGroups);
  base.addBatch("b", "#! rnews 0\n" + exact(kA) + "#! rnews 0\n\n\n" + exact(kB) + "#! rnews 0\n\n");
  base.ageBatch("b");
  ProgramResult result = base.run(kTavbatch);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  expectGroupHolds(base, "comp.a", "compa", {kA, kB});
  const std::string skipped = "Empty article in " + base.newsDir() + "b - skipped\n";
  std::size_t times = 0;
  for (std::size_t at = result.out.find(skipped); at != std::string::npos;
       at = result.out.find(skipped, at + 1)) {
    ++times;
  }
  EXPECT_EQ(times, 3u) << result.out;
  EXPECT_EQ(result.out.find("Skipping"), std::string::npos) << result.out;
  EXPECT_FALSE(fileExists(base.newsDir() + "b"));
}

TEST(Tavbatch, ArticleBrokenOffForGoodIsFiledWithALineEndAndReported) {
  NewsBase base(kGroups);
  // The batch line still announces all of kB, three bytes more than the batch holds, so the
  // article ends before its count is reached.
  const std::string cut = kB.substr(0, kB.size() - 3);  // "seco"
  base.addBatch("b", exact(kA) + counted(cut, static_cast<long>(kB.size())));
  base.ageBatch("b");
  ProgramResult result = base.run(kTavbatch);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // The added line end belongs to the article: its record counts it.
  expectGroupHolds(base, "comp.a", "compa", {kA, cut + "\n"});
  // The report gives the bytes that arrived and the bytes announced, so the line end added on
  // filing is not part of the first number.
  EXPECT_NE(result.err.find("Article <b@h> in " + base.newsDir() + "b broken off after " +
                            std::to_string(cut.size()) + " of " + std::to_string(kB.size())),
            std::string::npos)
      << result.err;
  EXPECT_FALSE(fileExists(base.newsDir() + "b"));
}

// The first run sees an incomplete batch that has not been aged: it files the complete article and
// keeps the batch. The second sees the finished batch and must skip what it already has.
TEST(Tavbatch, BatchStillInTransferIsKeptAndTheRestFiledOnceLater) {
  NewsBase base(kGroups);
  // Twenty bytes of kB end within its headers, so at this point not even its Message-ID has
  // arrived.
  const std::string head = exact(kA) + counted(kB.substr(0, 20), static_cast<long>(kB.size()));
  base.addBatch("b", head);
  ProgramResult first = base.run(kTavbatch);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_NE(first.out.find("still in transfer"), std::string::npos) << first.out;
  EXPECT_TRUE(fileExists(base.newsDir() + "b"));
  expectGroupHolds(base, "comp.a", "compa", {kA});

  // The transport finishes the batch.
  base.addBatch("b", exact(kA) + exact(kB) + exact(kC));
  ProgramResult second = base.run(kTavbatch);
  ASSERT_EQ(second.exitCode, 0) << second.err;
  // kA is offered a second time here. The duplicate message and the single kA in the group show
  // that the repeat was recognized rather than filed again.
  EXPECT_NE(second.out.find("Duplicate article <a@h>"), std::string::npos);
  expectGroupHolds(base, "comp.a", "compa", {kA, kB, kC});
  EXPECT_FALSE(fileExists(base.newsDir() + "b"));
}

// A CR LF batch of the DOS transport cut off after count bytes but before
// count bytes other than carriage returns: short, not right.
TEST(Tavbatch, CrLfArticleShortOfItsCountIsStillInTransfer) {
  NewsBase base(kGroups);
  const std::string last = dosCounted(kB);
  const std::size_t lastArticle = last.find('\n') + 1;
  base.addBatch("b", dosCounted(kA) + last.substr(0, lastArticle + kB.size() + 1));
  ProgramResult first = base.run(kTavbatch);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_NE(first.out.find("still in transfer"), std::string::npos) << first.out;
  expectGroupHolds(base, "comp.a", "compa", {crlf(kA)});

  base.addBatch("b", dosCounted(kA) + last);
  ProgramResult second = base.run(kTavbatch);
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(second.err, "");
  expectGroupHolds(base, "comp.a", "compa", {crlf(kA), crlf(kB)});
  EXPECT_FALSE(fileExists(base.newsDir() + "b"));
}

TEST(Tavbatch, ArticleOverSixteenMegabytesIsRefusedAndTheRestFiled) {
  NewsBase base(kGroups);
  // The index keeps an article's length in three bytes, so at most 16777215. The body alone has
  // 16777216 "x" before its line end, one more than fits.
  const std::string huge = article("huge", std::string(16 * 1024 * 1024, 'x') + "\n");
  base.addBatch("b", exact(kA) + exact(huge) + exact(kB));
  base.ageBatch("b");
  ProgramResult result = base.run(kTavbatch);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "Article <huge@h> too large (" + std::to_string(huge.size()) +
                            " bytes) in " + base.newsDir() + "b - not filed\n");
  expectGroupHolds(base, "comp.a", "compa", {kA, kB});
  EXPECT_FALSE(fileExists(base.newsDir() + "b"));
  // The refused article must leave no history line, since the history stands for articles that
  // were filed.
  EXPECT_EQ(base.historyText().find("<huge@h>"), std::string::npos);
}

// A file system on which the batch grows by one more article as soon as
// tavbatch has read its first bytes for filing (after the look at its first
// line that tells a compressed batch), as a transport still writing would
// make it.
class GrowingBatch : public FileSystemWrapper {
 public:
  // All calls go on to the real file system; only reading opens of path are intercepted, and more
  // is what gets appended to that file.
  GrowingBatch(std::string path, std::string more)
      : FileSystemWrapper(posixFileSystem()), path_(std::move(path)), more_(std::move(more)) {}

  std::unique_ptr<RawFile> wrapOpened(std::unique_ptr<RawFile> raw, const std::string& path,
                                      const OpenFlags& flags) override {
    // The order of the tests matters: the counter advances only for reading opens of the watched
    // path. The first such open is passed through, the second and later ones are wrapped.
    if (path != path_ || flags.write || ++readingOpens_ < 2) return raw;
    return std::make_unique<Raw>(std::move(raw), *this);
  }

 private:
  class Raw : public RawFileWrapper {
   public:
    Raw(std::unique_ptr<RawFile> target, GrowingBatch& owner)
        : RawFileWrapper(std::move(target)), owner_(owner) {}
    // The real read comes first, so its result holds only bytes from before the growth; the added
    // article is on disk by the time the caller goes on.
    long read(void* d, std::size_t n) override {
      long got = RawFileWrapper::read(d, n);
      owner_.grow();
      return got;
    }

   private:
    // Refers to the file system object, which must outlive each file it has wrapped; the growth
    // state is kept there so that all of them share it.
    GrowingBatch& owner_;
  };

  // Appends once, however many reads follow. The flag is set before the write, and the open goes
  // to target() directly, past wrapOpened.
  void grow() {
    if (grown_) return;
    grown_ = true;
    OpenFlags append;
    append.write = true;
    append.append = true;
    int error = 0;
    std::unique_ptr<RawFile> writer = target().open(path_, append, &error);
    writer->write(more_.data(), more_.size());
  }

  std::string path_;
  std::string more_;
  bool grown_ = false;
  int readingOpens_ = 0;
};

// Runs the unbatcher inside the test process, because a file system installed with setCurrent has
// no effect on a separately started program.
int runGrowing(const NewsBase& base, const std::string& more) {
  setenv("TAVIK", base.root().c_str(), 1);
  GrowingBatch fileSystem(base.newsDir() + "b", more);
  FileSystem::setCurrent(&fileSystem);
  int code = 0;
  {
    // The inner block ends the life of both objects while the file system they were run with is
    // still installed.
    Settings settings;
    Unbatcher unbatcher(settings);
    char name[] = "tavbatch";
    char* argv[] = {name, nullptr};
    ::testing::internal::CaptureStdout();
    code = unbatcher.run(1, argv);
    ::testing::internal::GetCapturedStdout();
  }
  // The global pointer is reset before fileSystem goes out of scope; otherwise later file calls in
  // this process would use a destroyed object.
  FileSystem::setCurrent(nullptr);
  unsetenv("TAVIK");
  return code;
}

TEST(Tavbatch, BatchThatGrowsWhileFiledIsKeptAndNothingAppendedIsLost) {
  NewsBase base(kGroups);
  base.addBatch("b", exact(kA));
  base.ageBatch("b");
  // The batch was complete when the run began, so finding kA filed is not reason enough to delete
  // it: by then the file also holds kB.
  ASSERT_EQ(runGrowing(base, exact(kB)), 0);
  EXPECT_TRUE(fileExists(base.newsDir() + "b"));
  // The append gave the file a new modification time, so it is aged again before the run that has
  // to finish it.
  base.ageBatch("b");
  ProgramResult again = base.run(kTavbatch);
  ASSERT_EQ(again.exitCode, 0) << again.err;
  expectGroupHolds(base, "comp.a", "compa", {kA, kB});
  EXPECT_FALSE(fileExists(base.newsDir() + "b"));
}

}  // namespace
}  // namespace tavik::testing
