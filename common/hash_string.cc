/*
 * Packs up to sixteen 4-bit codes taken from a text into two 32-bit numbers, and converts those
 * numbers to and from eight bytes or decimal text. The constructors choose the mapping function,
 * compute fills a byte array with it, and decode turns the array into the numbers, so computed and
 * stored fingerprints share one layout.
 */
#include "common/hash_string.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "common/little_endian.h"

namespace tavik {
namespace {

// Codes 1..16 for the consonants B C D F G H J K L M N P R S T V, either case.
struct ConsonantTable {
  // Entries not filled in below stay 0, which compute takes as a character to skip.
  int8_t code[256] = {};
  constexpr ConsonantTable() {
    const char consonants[] = "bcdfghjklmnprstv";
    for (int i = 0; consonants[i] != '\0'; ++i) {
      code[static_cast<unsigned char>(consonants[i])] = static_cast<int8_t>(i + 1);
      code[static_cast<unsigned char>(consonants[i] - 'a' + 'A')] = static_cast<int8_t>(i + 1);
    }
  }
};
constexpr ConsonantTable kConsonants;

int consonantCode(unsigned char c) { return kConsonants.code[c]; }

}  // namespace

int HashString::subjectCode(unsigned char c) { return consonantCode(c); }

int HashString::identifierCode(unsigned char c) {
  // Digits share codes 1 to 10 with the consonants b to m, so "0" and "b" give the same nibble.
  if (c >= '0' && c <= '9') return c - '0' + 1;
  if (c == '>') return -1;
  return consonantCode(c);
}

int HashString::mapChar(unsigned char c) const { return subjectCode(c); }

int HashId::mapChar(unsigned char c) const { return identifierCode(c); }

// The low nibble of each byte is filled first. "Tavik" gives the codes 15, 16 and 8, stored as 14,
// 15 and 7: byte 0 is 0xFE, byte 1 is 0x07, and first_ becomes 0x7FE.
void HashString::compute(std::string_view text, int (*map)(unsigned char)) {
  uint8_t bytes[kBytes] = {};
  int nibble = 0;
  for (char ch : text) {
    if (nibble >= 16) break;
    int code = map(static_cast<unsigned char>(ch));
    if (code == 0) continue;
    if (code < 0) break;
    uint8_t value = static_cast<uint8_t>(code - 1);
    if (nibble % 2 == 0) {
      bytes[nibble / 2] = value;
    } else {
      bytes[nibble / 2] = static_cast<uint8_t>(bytes[nibble / 2] | (value << 4));
    }
    ++nibble;
  }
  *this = decode(bytes);
}

void HashString::encode(uint8_t out[kBytes]) const {
  putFixed32(out, first_);
  putFixed32(out + 4, second_);
}

HashString HashString::decode(const uint8_t in[kBytes]) {
  return HashString(decodeFixed32(in), decodeFixed32(in + 4));
}

std::string HashString::text() const {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%" PRIu32 " %" PRIu32, first_, second_);
  return buffer;
}

// Both numbers are read into locals first, so a failed parse leaves the fingerprint as it was.
bool HashString::parseText(std::string_view text) {
  std::string copy(text.substr(0, 64));
  unsigned long first = 0;
  unsigned long second = 0;
  if (std::sscanf(copy.c_str(), "%lu %lu", &first, &second) != 2) return false;
  first_ = static_cast<uint32_t>(first);
  second_ = static_cast<uint32_t>(second);
  return true;
}

}  // namespace tavik
