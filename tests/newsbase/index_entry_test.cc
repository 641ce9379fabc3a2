/*
 * Checks the fixed 24-byte index record: its exact bytes, the range of each field, and what a
 * short read does. Entry and subject hash are separate objects but written as one record, so both
 * have to survive the round trip together.
 */
#include "newsbase/index_entry.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/file.h"
#include "tests/support/temp_dir.h"

namespace tavik {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// Numbers go low byte first: offset 0x11170 becomes 70 11 01 00. Length and status share the next
// four bytes, then come four 16-bit positions and eight bytes of hash.
TEST(IndexEntryTest, ExampleRecordBytes) {
  TempDir dir;
  IndexEntry entry;
  entry.offset = 0x11170;
  entry.length = 0x4D2;
  entry.subjectPos = 9;
  entry.messageIdPos = 0x0123;
  entry.referencesPos = 0;
  entry.fromPos = 0xFFEE;
  HashString hash("Hello world");
  std::unique_ptr<File> file = File::open(dir.file("x.cdx"), "wb");
  ASSERT_TRUE(entry.write(*file, hash));
  ASSERT_TRUE(file->close());
  const unsigned char expected[] = {0x70, 0x11, 0x01, 0x00, 0xD2, 0x04, 0x00, 0x00,
                                    0x09, 0x00, 0x23, 0x01, 0x00, 0x00, 0xEE, 0xFF,
                                    0x85, 0xC8, 0x28, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(readFile(dir.file("x.cdx")),
            std::string(reinterpret_cast<const char*>(expected), sizeof expected));
}

TEST(IndexEntryTest, FieldsRoundTripAtTheirWidths) {
  TempDir dir;
  IndexEntry entry;
  entry.offset = -2;
  entry.length = 0xFFFFFF;
  entry.status = 'R';
  entry.subjectPos = 1;
  entry.messageIdPos = 2;
  entry.referencesPos = 3;
  entry.fromPos = 65535;
  HashString hash(0xDEADBEEF, 0x01020304);
  {
    std::unique_ptr<File> file = File::open(dir.file("x.cdx"), "wb");
    ASSERT_TRUE(entry.write(*file, hash));
    IndexEntry wide;
    // The top digit is lost: 0x1234567 comes back as 0x234567.
    wide.length = 0x1234567;  // only 24 bits are kept
    ASSERT_TRUE(wide.write(*file, HashString()));
  }
  std::unique_ptr<File> file = File::open(dir.file("x.cdx"), "rb");
  IndexEntry back;
  HashString backHash;
  ASSERT_TRUE(back.read(*file, &backHash));
  EXPECT_EQ(back.offset, -2);
  EXPECT_EQ(back.length, 0xFFFFFFu);
  EXPECT_EQ(back.status, 'R');
  EXPECT_EQ(back.subjectPos, 1);
  EXPECT_EQ(back.messageIdPos, 2);
  EXPECT_EQ(back.referencesPos, 3);
  EXPECT_EQ(back.fromPos, 65535);
  EXPECT_EQ(backHash, hash);
  // Without a hash to fill, the read still moves past the whole record, to byte 48.
  ASSERT_TRUE(back.read(*file, nullptr));
  EXPECT_EQ(back.length, 0x234567u);
  EXPECT_EQ(file->tell(), 48);
  EXPECT_FALSE(back.read(*file, &backHash));
}

TEST(IndexEntryTest, ShortRecordIsCorrupt) {
  TempDir dir;
  // At 16 bytes all fields except the hash are complete, and at 23 one byte is missing; even then
  // nothing may be stored.
  for (std::size_t size : {1u, 15u, 16u, 20u, 23u}) {
    writeFile(dir.file("x.cdx"), std::string(size, '\x01'));
    std::unique_ptr<File> file = File::open(dir.file("x.cdx"), "rb");
    IndexEntry entry;
    entry.offset = 77;
    HashString hash(5, 6);
    EXPECT_FALSE(entry.read(*file, &hash)) << size;
    EXPECT_EQ(entry.offset, 77) << "a failed read changes nothing: " << size;
    EXPECT_EQ(hash, HashString(5, 6)) << size;
  }
}

}  // namespace
}  // namespace tavik
