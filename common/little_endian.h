/*
 * Stores and reads 16, 24 and 32-bit numbers with the low byte first, each put function matched by
 * a decode function. No length is passed, so the caller must provide at least 2, 3 or 4 bytes.
 */
#pragma once

#include <cstdint>

namespace tavik {

// Little-endian encoding of the binary file formats, written with shifts so
// the bytes do not depend on the host.

inline void putFixed16(uint8_t* out, uint16_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
}

// Bits 24 to 31 are dropped, so only values up to 0xFFFFFF survive the round trip.
inline void putFixed24(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
  out[2] = static_cast<uint8_t>(value >> 16);
}

// 0x12345678 is stored as 78 56 34 12.
inline void putFixed32(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
  out[2] = static_cast<uint8_t>(value >> 16);
  out[3] = static_cast<uint8_t>(value >> 24);
}

inline uint16_t decodeFixed16(const uint8_t* in) {
  return static_cast<uint16_t>(in[0] | (in[1] << 8));
}

inline uint32_t decodeFixed24(const uint8_t* in) {
  return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
         (static_cast<uint32_t>(in[2]) << 16);
}

inline uint32_t decodeFixed32(const uint8_t* in) {
  // Widened before shifting, because a byte of 0x80 or more shifted by 24 as an int would reach
  // the sign bit.
  return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
         (static_cast<uint32_t>(in[2]) << 16) | (static_cast<uint32_t>(in[3]) << 24);
}

}  // namespace tavik
