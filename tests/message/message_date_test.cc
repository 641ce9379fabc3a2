/*
 * Parses date strings with parseMessageDate and expects seconds since 1970 in UTC, or nullopt
 * where the value is no date.
 */
#include "message/message_date.h"

#include <gtest/gtest.h>

namespace tavik::testing {
namespace {

TEST(MessageDate, ReadsTheCommonForms) {
  struct Case {
    const char* value;
    std::optional<int64_t> seconds;
  };
  // 17:45:10 GMT, 18:45:10 +0100 and 12:45:10 EST are one instant, 1798047910. An offset of -0130
  // adds 5400 seconds to reach UTC.
  const Case cases[] = {
      {"Thu, 01 Jan 1970 00:00:00 +0000", 0},
      {"Sat, 23 Dec 2026 17:45:10 GMT", 1798047910},
      {"23 Dec 2026 18:45:10 +0100", 1798047910},
      {"Sat, 23 Dec 2026 12:45:10 EST", 1798047910},
      {" 23 dec 26 17:45 GMT", 1798047900},       // two-digit year, no seconds
      {"1 Mar 2000 00:00:00 -0130", 951874200},    // after a leap day
      {"Mon, 1 Jan 1990 10:00:00 XYZ", 631188000}, // unknown zone: UTC
      {"yesterday", std::nullopt},
      {"32 Jan 2000 00:00", std::nullopt},
      {"1 Foo 2000 00:00", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseMessageDate(c.value), c.seconds) << c.value;
}

}  // namespace
}  // namespace tavik::testing
