#pragma once

#include <archive.h>

#include <string>

namespace tavik {

// libarchive, loaded the first time a compressed batch needs it: most runs
// meet none, and loading it with its dozen libraries at every start would
// cost more than filing a small batch.
struct ArchiveLibrary {
  decltype(&archive_read_new) readNew;
  decltype(&archive_read_free) readFree;
  decltype(&archive_read_support_filter_gzip) supportGzip;
  decltype(&archive_read_support_filter_bzip2) supportBzip2;
  decltype(&archive_read_support_filter_xz) supportXz;
  decltype(&archive_read_support_filter_compress) supportCompress;
  decltype(&archive_read_support_format_raw) supportRaw;
  decltype(&archive_read_open) readOpen;
  decltype(&archive_read_next_header) readNextHeader;
  decltype(&archive_read_data) readData;
  decltype(&archive_filter_count) filterCount;
  decltype(&archive_filter_code) filterCode;
  decltype(&archive_error_string) errorString;
};

// The library, or nullptr with *reason saying why it could not be loaded.
const ArchiveLibrary* archiveLibrary(std::string* reason);

}  // namespace tavik
