/*
 * Converts an index record between its fields and little-endian bytes, and moves it through a File
 * with the fingerprint stored behind it. Writing encodes both parts before handing over either;
 * reading takes in both before changing anything, so a short read leaves the entry and the
 * caller's hash as they were.
 */
#include "newsbase/index_entry.h"

#include "common/little_endian.h"
#include "platform/file.h"

namespace tavik {

void IndexEntry::encodeHead(uint8_t out[kHeadBytes]) const {
  putFixed32(out, static_cast<uint32_t>(offset));
  putFixed24(out + 4, length & kMaxLength);
  out[7] = status;
  putFixed16(out + 8, subjectPos);
  putFixed16(out + 10, messageIdPos);
  putFixed16(out + 12, referencesPos);
  putFixed16(out + 14, fromPos);
}

IndexEntry IndexEntry::decodeHead(const uint8_t in[kHeadBytes]) {
  IndexEntry entry;
  entry.offset = static_cast<int32_t>(decodeFixed32(in));
  entry.length = decodeFixed24(in + 4);
  entry.status = in[7];
  entry.subjectPos = decodeFixed16(in + 8);
  entry.messageIdPos = decodeFixed16(in + 10);
  entry.referencesPos = decodeFixed16(in + 12);
  entry.fromPos = decodeFixed16(in + 14);
  return entry;
}

bool IndexEntry::write(File& file, const HashString& subjectHash) const {
  uint8_t head[kHeadBytes];
  encodeHead(head);
  uint8_t hash[HashString::kBytes];
  subjectHash.encode(hash);
  bool ok = file.write(head, sizeof head);
  // The second part is written even if the first failed; ok stays false when either did.
  ok = file.write(hash, sizeof hash) && ok;
  return ok;
}

bool IndexEntry::read(File& file, HashString* subjectHash) {
  uint8_t head[kHeadBytes];
  if (file.read(head, sizeof head) != sizeof head) return false;
  uint8_t hash[HashString::kBytes];
  if (file.read(hash, sizeof hash) != sizeof hash) return false;
  *this = decodeHead(head);
  // Null is allowed: the fingerprint bytes are consumed all the same, which leaves the file at the
  // next record.
  if (subjectHash) *subjectHash = HashString::decode(hash);
  return true;
}

}  // namespace tavik
