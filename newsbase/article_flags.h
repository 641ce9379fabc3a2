#pragma once

#include <cstdint>

namespace tavik {

// Bits of an article's flag byte: one per article number and user in the
// reader, and the status byte of a mail index record.
enum ArticleFlag : uint8_t {
  kReadFlag = 1,
  kKilledFlag = 2,   // belongs to a killed thread
  kDeletedFlag = 4,  // mail groups only
};

}  // namespace tavik
