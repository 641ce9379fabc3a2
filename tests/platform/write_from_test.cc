// Bytes copied from one file into others: lent from the reader's buffer
// where the target writes behind, copied where it does not.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/read_block.h"
#include "tests/support/temp_dir.h"

namespace tavik {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

constexpr std::size_t kBuffer = File::kBufferSize;

// Bytes no two places of which look alike, with line ends here and there.
std::string noiseBytes(std::size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    seed = seed * 1664525u + 1013904223u;
    bytes[i] = (seed >> 24) % 61 == 0 ? '\n' : static_cast<char>(seed >> 16);
  }
  return bytes;
}

// Where two texts part, or "same"; a short answer where whole megabytes
// would be printed.
std::string whereTheyDiffer(const std::string& actual, const std::string& expected) {
  const std::size_t common = std::min(actual.size(), expected.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (actual[i] != expected[i]) return "byte " + std::to_string(i) + " differs";
  }
  if (actual.size() != expected.size()) {
    return std::to_string(actual.size()) + " bytes instead of " + std::to_string(expected.size());
  }
  return "same";
}

std::string asText(std::string bytes) {
  std::string out;
  for (char c : bytes) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

struct TargetCase {
  const char* name;
  const char* mode;
  bool behind;
  bool readAhead;  // the source reads on a thread of its own
};

class WriteFromTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(WriteFromTest, TargetsGetTheBytesInOrderBetweenTheirOwnWrites) {
  // Three targets take turns, each piece followed by a short write of its
  // own, so that lent and own bytes alternate and the source reads far on
  // while the targets still hold what it lent.
  const TargetCase& c = GetParam();
  TempDir dir;
  const std::string source = noiseBytes(40 * kBuffer + 123, 7);
  writeFile(dir.file("source"), source);
  std::unique_ptr<File> in = File::open(dir.file("source"), "rb");
  ASSERT_NE(in, nullptr);
  if (c.readAhead) {
    ASSERT_TRUE(in->readAheadOnThread());
  }
  std::vector<std::unique_ptr<File>> targets;
  std::vector<std::string> expected(3);
  for (int t = 0; t < 3; ++t) {
    targets.push_back(File::open(dir.file("t" + std::to_string(t)), c.mode));
    ASSERT_NE(targets.back(), nullptr);
    if (c.behind) {
      ASSERT_TRUE(targets.back()->writeBehind());
    }
  }
  const std::size_t sizes[] = {1, 700, 3000, kBuffer - 5, 9, kBuffer, 2 * kBuffer + 17, 40000};
  std::size_t at = 0;
  for (int round = 0; at < source.size(); ++round) {
    const int t = round % 3;
    const std::size_t size = std::min(sizes[round % std::size(sizes)], source.size() - at);
    ASSERT_TRUE(targets[t]->writeFrom(*in, static_cast<int64_t>(size)));
    const std::string own = "<" + std::to_string(round) + ">\n";
    ASSERT_TRUE(targets[t]->write(own));
    expected[t] += source.substr(at, size) + own;
    at += size;
    EXPECT_EQ(in->tell(), static_cast<int64_t>(at));
    const bool text = std::string(c.mode).find('b') == std::string::npos;
    EXPECT_EQ(targets[t]->tell(),
              static_cast<int64_t>(text ? asText(expected[t]).size() : expected[t].size()));
  }
  // The source is used up: more is asked for than there is.
  EXPECT_TRUE(targets[0]->writeFrom(*in, 10));
  targets.clear();
  for (int t = 0; t < 3; ++t) {
    const bool text = std::string(c.mode).find('b') == std::string::npos;
    EXPECT_EQ(whereTheyDiffer(readFile(dir.file("t" + std::to_string(t))),
                              text ? asText(expected[t]) : expected[t]),
              "same")
        << "target " << t;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, WriteFromTest,
    ::testing::Values(TargetCase{"LentToABinaryFile", "wb", true, false},
                      TargetCase{"LentToAnAppendedFile", "ab", true, false},
                      TargetCase{"LentFromAFileReadAhead", "wb", true, true},
                      TargetCase{"CopiedIntoATextFile", "w", true, true},
                      TargetCase{"CopiedWithoutWriteBehind", "wb", false, false}),
    [](const ::testing::TestParamInfo<TargetCase>& info) { return info.param.name; });

TEST(WriteFromPinningTest, ManyTargetsEachHoldingABlockNeitherStallNorPinWithoutBound) {
  // Every target takes a few bytes of another block and then nothing more
  // for a long time: without a bound each would keep its block.
  TempDir dir;
  constexpr int kTargets = static_cast<int>(ReadBlock::kMaxLent) + 40;
  const std::string source = noiseBytes(kTargets * kBuffer, 11);
  writeFile(dir.file("source"), source);
  std::unique_ptr<File> in = File::open(dir.file("source"), "rb");
  ASSERT_NE(in, nullptr);
  std::vector<std::unique_ptr<File>> targets;
  std::vector<std::string> expected(kTargets);
  for (int t = 0; t < kTargets; ++t) {
    targets.push_back(File::open(dir.file("t" + std::to_string(t)), "wb"));
    ASSERT_NE(targets.back(), nullptr);
    ASSERT_TRUE(targets.back()->writeBehind());
    ASSERT_TRUE(in->seek(static_cast<int64_t>(t) * kBuffer + 10));
    ASSERT_TRUE(targets.back()->writeFrom(*in, 50));
    expected[t] = source.substr(static_cast<std::size_t>(t) * kBuffer + 10, 50);
    EXPECT_LE(ReadBlock::lentCount(), ReadBlock::kMaxLent + 1);
  }
  targets.clear();
  for (int t = 0; t < kTargets; t += 17) {
    EXPECT_EQ(readFile(dir.file("t" + std::to_string(t))), expected[t]) << "target " << t;
  }
}

}  // namespace
}  // namespace tavik
