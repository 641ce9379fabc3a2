#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace tavik {

// A hash of a history key (an identifier of about 40 bytes) taken eight
// bytes at a time, mixed by 64 x 64 -> 128-bit multiplication: several times
// cheaper than std::hash on such keys, and as well spread in its low bits
// (which choose a slot) as in its high ones (which go into the slot).
namespace key_hash_detail {

inline uint64_t load64(const char* at) {
  uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

inline uint64_t load32(const char* at) {
  uint32_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Both halves of the product, folded: every input bit reaches every output
// bit.
inline uint64_t mix(uint64_t a, uint64_t b) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

constexpr uint64_t kSeed0 = 0xa0761d6478bd642full;
constexpr uint64_t kSeed1 = 0xe7037ed1a0b428dbull;
constexpr uint64_t kSeed2 = 0x8ebc6af09c88c6e3ull;

}  // namespace key_hash_detail

inline uint64_t keyHash(std::string_view key) {
  using namespace key_hash_detail;
  const char* at = key.data();
  std::size_t left = key.size();
  uint64_t state = kSeed0 ^ left;
  uint64_t a = 0;
  uint64_t b = 0;
  if (left > 16) {
    do {
      state = mix(load64(at) ^ kSeed1, load64(at + 8) ^ state);
      at += 16;
      left -= 16;
    } while (left > 16);
    // The last sixteen bytes, overlapping what went before.
    a = load64(at + left - 16);
    b = load64(at + left - 8);
  } else if (left >= 8) {
    a = load64(at);
    b = load64(at + left - 8);
  } else if (left >= 4) {
    a = load32(at);
    b = load32(at + left - 4);
  } else if (left > 0) {
    a = static_cast<uint64_t>(static_cast<unsigned char>(at[0])) << 16 |
        static_cast<uint64_t>(static_cast<unsigned char>(at[left / 2])) << 8 |
        static_cast<unsigned char>(at[left - 1]);
  }
  return mix(mix(a ^ kSeed1, b ^ state) ^ kSeed2, key.size() ^ kSeed1);
}

}  // namespace tavik
