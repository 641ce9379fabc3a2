#pragma once

#include <cstdint>

namespace tavik {

class File;
struct IndexEntry;

// Where the message of an index record ends. The record's length has 24
// bits; a message at least 16,777,215 bytes long has that value there,
// read as "up to the next message": it ends at nextStart (the next record's
// offset) when there is a next record (nextStart >= 0), else at the next
// "From " line or old separator line past its first 16,777,215 bytes, else
// at the end of the file. An older version cuts such a message at a purge
// (mail_format.md).
int64_t messageEnd(File& mail, const IndexEntry& entry, int64_t nextStart = -1);

// The length messageEnd gives, for a caller that holds only the record.
int64_t messageLength(File& mail, const IndexEntry& entry);

}  // namespace tavik
