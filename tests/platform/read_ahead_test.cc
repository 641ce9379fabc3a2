// A file read ahead on a background thread reads exactly as one that is not.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/fault_injection.h"
#include "platform/file.h"
#include "tests/support/temp_dir.h"

namespace tavik {
namespace {

using testing::TempDir;
using testing::writeFile;

constexpr std::size_t kBuffer = File::kBufferSize;

// Builds the same text on each run, because the seed is fixed and unsigned arithmetic wraps in a
// defined way. The last line may carry the text past size.
std::string linesOfManyLengths(std::size_t size) {
  std::string text;
  uint32_t seed = 3;
  while (text.size() < size) {
    seed = seed * 1664525u + 1013904223u;
    // Seeds divisible by 97 give lines of 20000 to 28999 characters, far beyond the 1023 that
    // readLine is given below; the others give 0 to 299, so empty lines occur too.
    const std::size_t length = seed % 97 == 0 ? 20000 + seed % 9000 : seed % 300;
    text += std::string(length, static_cast<char>('a' + seed % 26)) + "\n";
  }
  return text;
}

TEST(ReadAheadTest, EveryWayOfReadingGivesWhatAPlainReaderGives) {
  // The same calls on both, seeks back and forth among them, and peeks
  // longer than what fits in front of a block read ahead.
  TempDir dir;
  const std::string text = linesOfManyLengths(30 * kBuffer);
  writeFile(dir.file("f"), text);
  std::unique_ptr<File> plain = File::open(dir.file("f"), "rb");
  std::unique_ptr<File> ahead = File::open(dir.file("f"), "rb");
  ASSERT_TRUE(plain && ahead);
  ASSERT_TRUE(ahead->readAheadOnThread());
  uint32_t seed = 5;
  std::string a, b;
  for (int step = 0; step < 6000; ++step) {
    seed = seed * 1664525u + 1013904223u;
    // pick runs from 0 to 99 and shares out the steps: 30 in 100 read a line, 20 peek and skip, 15
    // read a block, 10 take one character, 10 seek back a little and 15 seek anywhere.
    const uint32_t pick = (seed >> 8) % 100;
    SCOPED_TRACE("step " + std::to_string(step) + ", at " + std::to_string(plain->tell()));
    if (pick < 30) {
      const std::size_t limit = pick < 10 ? 40 : 1023;
      bool x = plain->readLine(a, limit), y = ahead->readLine(b, limit);
      ASSERT_EQ(x, y);
      ASSERT_EQ(a, b);
    } else if (pick < 50) {
      const std::size_t want = pick < 35 ? 1 : pick < 40 ? 9000 : pick < 45 ? 30000 : kBuffer;
      std::string_view x = plain->peek(want), y = ahead->peek(want);
      // The two readers may show different amounts, even more than was asked for. With want 1 and
      // views of 500 and 8000 bytes, one byte is compared, and both lengths count as 1.
      const std::size_t common = std::min({x.size(), y.size(), want});
      ASSERT_EQ(x.substr(0, common), y.substr(0, common));
      ASSERT_EQ(std::min(x.size(), want), std::min(y.size(), want));
      // The + 1 allows a skip of everything both have shown, and keeps the divisor from being 0
      // when the peek came back empty at the end.
      const std::size_t skip = (seed >> 3) % (common + 1);
      plain->skip(skip);
      ahead->skip(skip);
    } else if (pick < 65) {
      std::string x(1 + (seed >> 4) % 70000, '\0'), y(x.size(), '\0');
      ASSERT_EQ(plain->read(x.data(), x.size()), ahead->read(y.data(), y.size()));
      ASSERT_EQ(x, y);
    } else if (pick < 75) {
      ASSERT_EQ(plain->getChar(), ahead->getChar());
    } else if (pick < 85) {
      // Back a little, as the unbatcher does to copy what it measured.
      const int64_t to = std::max<int64_t>(0, plain->tell() - static_cast<int64_t>(seed % 5000));
      ASSERT_EQ(plain->seek(to), ahead->seek(to));
    } else {
      // Targets reach up to nine bytes past the end, so both readers must also agree on seeks to
      // and beyond it.
      const int64_t to = static_cast<int64_t>(seed % (text.size() + 10));
      ASSERT_EQ(plain->seek(to), ahead->seek(to));
    }
    // Compared after every step, so a reader that drifts is caught at the step that moved it,
    // which the trace above names.
    ASSERT_EQ(plain->tell(), ahead->tell());
    ASSERT_EQ(plain->eof(), ahead->eof());
  }
}

TEST(ReadAheadTest, BytesAppendedAfterTheEndAreReadOn) {
  // A batch its transport is still writing.
  TempDir dir;
  writeFile(dir.file("f"), std::string(kBuffer + 10, 'a'));
  std::unique_ptr<File> in = File::open(dir.file("f"), "rb");
  ASSERT_TRUE(in->readAheadOnThread());
  // Room for three buffers, though the file holds one and ten bytes, so this read must run into
  // the end and come back short.
  std::string all(3 * kBuffer, '\0');
  EXPECT_EQ(in->read(all.data(), all.size()), kBuffer + 10);
  std::unique_ptr<File> writer = File::open(dir.file("f"), "ab");
  writer->write("more\n");
  // Destroying the writer gets its buffered line into the file before the reader goes on.
  writer.reset();
  std::string line;
  in->clearError();
  ASSERT_TRUE(in->readLine(line, 100));
  EXPECT_EQ(line, "more\n");
}

TEST(ReadAheadTest, OnlyForFilesReadOnlyOnTheSystem) {
  TempDir dir;
  writeFile(dir.file("f"), "text\n");
  EXPECT_FALSE(File::open(dir.file("f"), "r+b")->readAheadOnThread());
  FaultPlan never;
  never.kind = FaultKind::kWrite;
  // The planned fault lies a million writes away and never comes up here; what counts is that the
  // file is opened through a wrapper.
  never.nth = 1000000;
  FaultInjectingFileSystem faulty(posixFileSystem(), never);
  FileSystem::setCurrent(&faulty);
  std::unique_ptr<File> wrapped = File::open(dir.file("f"), "rb");
  EXPECT_FALSE(wrapped->readAheadOnThread());
  // The open file goes on using the wrapper after this. It is declared after faulty and so is
  // destroyed before it.
  FileSystem::setCurrent(nullptr);
  std::string line;
  EXPECT_TRUE(wrapped->readLine(line, 100));
  EXPECT_EQ(line, "text\n");
}

}  // namespace
}  // namespace tavik
