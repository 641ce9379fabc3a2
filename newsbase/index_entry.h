#pragma once

#include <cstdint>

#include "common/hash_string.h"

namespace tavik {

class File;

// One 24-byte record of a native index (".cdx"), little-endian:
//   0  4  offset         signed byte position of the article in its file
//   4  3  length         article bytes (separator excluded in group files)
//   7  1  status         0 for news; message status in mail folders
//   8  2  subjectPos     distance from the article's first byte to the value
//  10  2  messageIdPos     of that header, 0 when the header is missing
//  12  2  referencesPos
//  14  2  fromPos
//  16  8  subject fingerprint (HashString)
// Record i of a group's index describes article number low + 1 + i.
struct IndexEntry {
  static constexpr std::size_t kHeadBytes = 16;
  static constexpr std::size_t kBytes = kHeadBytes + HashString::kBytes;
  static constexpr uint32_t kMaxLength = 0xFFFFFF;

  int32_t offset = 0;
  uint32_t length = 0;  // 24 bits
  uint8_t status = 0;
  uint16_t subjectPos = 0;
  uint16_t messageIdPos = 0;
  uint16_t referencesPos = 0;
  uint16_t fromPos = 0;

  void encodeHead(uint8_t out[kHeadBytes]) const;
  static IndexEntry decodeHead(const uint8_t in[kHeadBytes]);

  // Two writes, the 16 bytes of the record and then the 8 fingerprint bytes.
  bool write(File& file, const HashString& subjectHash) const;
  // False on a short read of either part: the index is corrupt.
  bool read(File& file, HashString* subjectHash);
};

}  // namespace tavik
