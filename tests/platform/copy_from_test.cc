// Bytes copied from one file into another inside the system where both are
// binary files of the system, read and written elsewhere: the same bytes in
// the same place either way, and both files' positions where the bytes
// went.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/fault_injection.h"
#include "platform/file.h"
#include "tests/support/temp_dir.h"

namespace tavik {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

constexpr std::size_t kBuffer = File::kBufferSize;

// Puts a file system in place for the life of the object.
class CurrentFileSystem {
 public:
  explicit CurrentFileSystem(FileSystem& replacement) { FileSystem::setCurrent(&replacement); }
  ~CurrentFileSystem() { FileSystem::setCurrent(nullptr); }
  CurrentFileSystem(const CurrentFileSystem&) = delete;
  CurrentFileSystem& operator=(const CurrentFileSystem&) = delete;
};

std::string noiseBytes(std::size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    seed = seed * 1664525u + 1013904223u;
    bytes[i] = (seed >> 24) % 61 == 0 ? '\n' : static_cast<char>(seed >> 16);
  }
  return bytes;
}

struct CopyCase {
  const char* name;
  const char* targetMode;
  bool behind;           // the target writes behind
  std::size_t readFirst;  // bytes the source reads (and buffers) before
  int64_t length;         // asked for; negative for the rest
  bool wrapped;           // through a test wrapper of the file system
};

class CopyFromTest : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyFromTest, TheBytesFollowWhatWasWrittenAndBothPositionsMoveOn) {
  const CopyCase& c = GetParam();
  TempDir dir;
  const std::string source = noiseBytes(5 * kBuffer + 321, 3);
  writeFile(dir.file("source"), source);
  writeFile(dir.file("target"), "old text ");
  FaultPlan never{FaultKind::kWrite, 1000000, EIO, ""};
  FaultInjectingFileSystem faulty(posixFileSystem(), never);
  std::optional<CurrentFileSystem> current;
  if (c.wrapped) current.emplace(faulty);

  std::unique_ptr<File> in = File::open(dir.file("source"), "rb");
  std::unique_ptr<File> out = File::open(dir.file("target"), c.targetMode);
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  if (c.behind) out->writeBehind();
  std::string head(c.readFirst, '\0');
  ASSERT_EQ(in->read(head.data(), head.size()), head.size());
  // Own bytes waiting in the buffer must land before the copied ones.
  ASSERT_TRUE(out->write("<own>"));
  const int64_t copied = out->copyFrom(*in, c.length);
  const std::size_t rest = source.size() - c.readFirst;
  const std::size_t expect = c.length < 0 ? rest : std::min<std::size_t>(rest, static_cast<std::size_t>(c.length));
  EXPECT_EQ(copied, static_cast<int64_t>(expect));
  EXPECT_FALSE(out->error());
  EXPECT_EQ(in->tell(), static_cast<int64_t>(c.readFirst + expect));
  // Both go on from there.
  char next = 0;
  const bool more = c.readFirst + expect < source.size();
  EXPECT_EQ(in->read(&next, 1), more ? 1u : 0u);
  if (more) {
    EXPECT_EQ(next, source[c.readFirst + expect]);
  }
  ASSERT_TRUE(out->write("<end>"));
  ASSERT_TRUE(out->close());

  const bool appends = c.targetMode[0] == 'a';
  const std::string expected = (appends ? std::string("old text ") : std::string()) + "<own>" +
                               source.substr(c.readFirst, expect) + "<end>";
  const std::string written = readFile(dir.file("target"));
  EXPECT_TRUE(written == expected) << written.size() << " bytes instead of " << expected.size();
}

INSTANTIATE_TEST_SUITE_P(
    Copies, CopyFromTest,
    ::testing::Values(CopyCase{"TheRestInsideTheSystem", "wb", false, 0, -1, false},
                      CopyCase{"AfterBytesTheSourceBuffered", "wb", false, 100, -1, false},
                      CopyCase{"ALengthEndingInsideTheBuffer", "wb", false, 100, 50, false},
                      CopyCase{"ALengthEndingPastTheBuffer", "wb", true, 7, 3 * kBuffer + 5, false},
                      CopyCase{"MoreAskedThanThereIs", "wb", true, 9, 100 * kBuffer, false},
                      CopyCase{"IntoAnAppendedFile", "ab", false, 11, -1, false},
                      CopyCase{"ThroughAWrapper", "wb", false, 13, 2 * kBuffer, true}),
    [](const ::testing::TestParamInfo<CopyCase>& info) { return info.param.name; });

TEST(CopyFromTest, AFailingWriteOfTheFaultSeamFailsTheCopy) {
  // The seam counts a copy inside the system as a write: a full disk stops
  // it as it stops a write.
  TempDir dir;
  writeFile(dir.file("source"), noiseBytes(3 * kBuffer, 5));
  FaultInjectingFileSystem faulty(posixFileSystem(), FaultPlan{FaultKind::kWrite, 1, ENOSPC, ""});
  CurrentFileSystem current(faulty);
  std::unique_ptr<File> in = File::open(dir.file("source"), "rb");
  std::unique_ptr<File> out = File::open(dir.file("target"), "wb");
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  out->copyFrom(*in, -1);
  EXPECT_TRUE(out->error());
  EXPECT_EQ(out->lastError(), ENOSPC);
  EXPECT_TRUE(faulty.fired());
}

TEST(CopyFromTest, TheSystemsFilesCopyInsideTheSystemAndWrappersDoNot) {
  TempDir dir;
  writeFile(dir.file("source"), "x");
  {
    std::unique_ptr<RawFile> in = posixFileSystem().open(dir.file("source"), OpenFlags{true}, nullptr);
    OpenFlags write;
    write.write = write.create = true;
    std::unique_ptr<RawFile> out = posixFileSystem().open(dir.file("target"), write, nullptr);
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->canCopyFrom(*in));
    RawFileWrapper wrapper(std::move(in));
    EXPECT_FALSE(out->canCopyFrom(wrapper)) << "a wrapper hides its handle";
  }
}

}  // namespace
}  // namespace tavik
