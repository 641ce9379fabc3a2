/*
 * Checks how text is packed into a 64-bit value held as two 32-bit numbers, four bits per counted
 * character with the first in the lowest bits. HashString takes a subject and counts sixteen
 * consonants, while HashId takes a message id, counts digits too and stops at the closing angle
 * bracket. The later tests take the same value through its byte form, its decimal text form and
 * the little-endian helpers.
 */
#include "common/hash_string.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "common/little_endian.h"

namespace tavik {
namespace {

using Bytes = std::array<uint8_t, 8>;

// The array starts uninitialised, so encode() has to write all eight bytes, zeros included.
Bytes bytesOf(const HashString& hash) {
  Bytes bytes;
  hash.encode(bytes.data());
  return bytes;
}

// The consonants b to v in the fourth row from the end stand for 0 to 15. "Hello world" keeps h l
// l r l d, which are 5 8 8 12 8 2, and pairs them low half first: 0x85, 0xC8, 0x28. Since b is 0,
// "b" alone equals an empty subject, yet it still takes a place: "v" gives 0x0F and "bv" gives
// 0xF0.
TEST(HashStringTest, SubjectFingerprints) {
  struct Case {
    const char* text;
    Bytes bytes;
  } cases[] = {
      {"Hello world", {0x85, 0xC8, 0x28, 0, 0, 0, 0, 0}},
      {"HELLO, World!", {0x85, 0xC8, 0x28, 0, 0, 0, 0, 0}},
      {"h e l l o   w o r l d", {0x85, 0xC8, 0x28, 0, 0, 0, 0, 0}},
      {"", {}},
      {"aeiou AEIOU qwxyz 0123456789 <>.", {}},
      {"b", {0x00, 0, 0, 0, 0, 0, 0, 0}},
      {"v", {0x0F, 0, 0, 0, 0, 0, 0, 0}},
      {"bv", {0xF0, 0, 0, 0, 0, 0, 0, 0}},
      {"bcdfghjklmnprstv", {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE}},
      {"bcdfghjklmnprstv and more after", {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE}},
      {"a>b", {0x00, 0, 0, 0, 0, 0, 0, 0}},  // ">" is not special in a subject
      {"\xE9t\xE9", {0x0E, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    HashString hash(c.text);
    EXPECT_EQ(bytesOf(hash), c.bytes) << c.text;
  }
  // The bytes 85 C8 28 00 read as 0x0028C885, which is 2672773; the second number is zero.
  EXPECT_EQ(HashString("Hello world").text(), "2672773 0");
  EXPECT_EQ(HashString("a>b"), HashString("b"));
}

TEST(HashStringTest, OnlyTheFirstSixteenSignificantCharactersCount) {
  // Sixteen consonants, with vowels and blanks between them.
  const std::string prefix = "Bicycle deflating jokes, Lumen";
  EXPECT_EQ(HashString(prefix + " tells"), HashString(prefix + " mud"));
  EXPECT_EQ(HashString(prefix + " tells"), HashString(prefix));
  // The sixteenth counted character is the final n in one text and t in the other.
  EXPECT_FALSE(HashString("Bicycle deflating jokes, Lumet") == HashString(prefix))
      << "the same fifteen and a different sixteenth";
}

// A digit stands for itself, so "<12ab.x>" gives 1, 2 and then 0 for the b: 0x21. Text after the
// bracket has no effect.
TEST(HashIdTest, DigitsCountAndAngleBracketEnds) {
  struct Case {
    const char* text;
    Bytes bytes;
  } cases[] = {
      {"<12ab.x>", {0x21, 0, 0, 0, 0, 0, 0, 0}},
      {"<12ab.x>9999", {0x21, 0, 0, 0, 0, 0, 0, 0}},
      {"09", {0x90, 0, 0, 0, 0, 0, 0, 0}},
      {"<>", {}},
      {"<1234567890123456789@host>", {0x21, 0x43, 0x65, 0x87, 0x09, 0x21, 0x43, 0x65}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bytesOf(HashId(c.text)), c.bytes) << c.text;
  }
  EXPECT_FALSE(HashId("<12>") == HashString("<12>")) << "a subject skips digits";
}

TEST(HashIdTest, CloneKeepsKindAndValue) {
  HashId id("<77abc@host>");
  std::unique_ptr<HashString> copy = id.clone();
  EXPECT_EQ(*copy, id);
  // The result is the character's value plus one, so 7 gives 8. Zero means skip and -1 means stop.
  // Getting the id's answers through a base pointer shows that clone() did not slice the object.
  EXPECT_EQ(copy->mapChar('7'), 8);
  EXPECT_EQ(copy->mapChar('>'), -1);
  EXPECT_EQ(HashString("x").clone()->mapChar('7'), 0);
}

TEST(HashStringTest, BinaryFormIsTwoLittleEndianNumbers) {
  HashString hash(0x04030201u, 0x08070605u);
  EXPECT_EQ(bytesOf(hash), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
  Bytes bytes{0x85, 0xC8, 0x28, 0, 0, 0, 0, 0xFF};
  HashString decoded = HashString::decode(bytes.data());
  EXPECT_EQ(decoded.first(), 2672773u);
  EXPECT_EQ(decoded.second(), 0xFF000000u);
  EXPECT_EQ(bytesOf(decoded), bytes);
}

TEST(HashStringTest, TextFormNeedsBothNumbers) {
  HashString hash;
  EXPECT_TRUE(hash.parseText("2672773 0\n"));
  EXPECT_EQ(hash, HashString("Hello world"));
  EXPECT_TRUE(hash.parseText("4294967295 4294967295"));
  EXPECT_EQ(hash.text(), "4294967295 4294967295");
  HashString kept(1, 2);
  // One valid number is not enough, and it must not be stored before the second has been read.
  EXPECT_FALSE(kept.parseText("17"));
  EXPECT_FALSE(kept.parseText("x 1"));
  EXPECT_FALSE(kept.parseText(""));
  EXPECT_EQ(kept, HashString(1, 2)) << "a failed parse changes nothing";
}

TEST(LittleEndianTest, KnownBytes) {
  uint8_t out[4] = {};
  putFixed16(out, 0x04D2);
  EXPECT_EQ(out[0], 0xD2);
  EXPECT_EQ(out[1], 0x04);
  EXPECT_EQ(decodeFixed16(out), 0x04D2);
  putFixed24(out, 0xABCDEF);
  EXPECT_EQ(out[0], 0xEF);
  EXPECT_EQ(out[2], 0xAB);
  EXPECT_EQ(decodeFixed24(out), 0xABCDEFu);
  // This is 70000, which needs a third byte and so shows that the upper half is not lost.
  putFixed32(out, 0x00011170);
  EXPECT_EQ(out[0], 0x70);
  EXPECT_EQ(out[1], 0x11);
  EXPECT_EQ(out[2], 0x01);
  EXPECT_EQ(out[3], 0x00);
  // All bits set would reveal a sign extension while the bytes are being combined.
  uint8_t high[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(decodeFixed32(high), 0xFFFFFFFFu);
  EXPECT_EQ(decodeFixed16(high), 0xFFFF);
}

}  // namespace
}  // namespace tavik
