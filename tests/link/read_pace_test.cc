#include "link/read_pace.h"

#include <gtest/gtest.h>

namespace tavik {
namespace {

// Milliseconds; the limits are those of the real fetch.
constexpr int64_t kIdle = 120000;
constexpr int64_t kSlow = 600000;

TEST(ReadPace, WaitsNoLongerThanTheIdleLimitOutsideAnItem) {
  ReadPace pace;
  EXPECT_EQ(pace.waitLimit(0), kIdle);
  pace.arrived(10, 5000);
  EXPECT_EQ(pace.waitLimit(999999999), kIdle) << "a wait is measured from its start";
}

TEST(ReadPace, AnItemIsGivenUpOnceItsGraceIsOverAndItsRateTooLow) {
  struct Case {
    const char* name;
    int64_t begin;      // when the item begins
    uint64_t atHand;    // bytes of it already read ahead then
    int64_t firstByte;  // when bytes first arrive (-1: none come)
    uint64_t bytes;     // how many arrive then
    int64_t now;
    int64_t wait;  // the wait allowed at now
  };
  const Case cases[] = {
      {"clock not started before the first byte", 0, 0, -1, 0, 10 * kSlow, kIdle},
      {"early in the grace time", 0, 0, 1000, 100, 2000, kIdle},
      {"grace time ends within the idle limit", 0, 0, 1000, 100, 1000 + kSlow - 500, 500},
      {"grace time over, rate too low", 0, 0, 1000, 100, 1000 + kSlow, 0},
      // 10 MB earn 1024 s at 10 KB a second: the grace time is passed, the
      // rate is not.
      {"fair rate past the grace time", 0, 0, 1000, 10240 * 1024, 1000 + kSlow + 1000, kIdle},
      {"fair rate until its bytes are used up", 0, 0, 1000, 10240 * 1024, 1000 + 1024000 - 10, 10},
      {"read-ahead bytes start the clock at once", 5000, 100, -1, 0, 5000 + kSlow, 0},
  };
  for (const Case& c : cases) {
    ReadPace pace;
    pace.beginItem(c.atHand, c.begin);
    if (c.firstByte >= 0) pace.arrived(c.bytes, c.firstByte);
    EXPECT_EQ(pace.waitLimit(c.now), c.wait) << c.name;
  }
}

TEST(ReadPace, TheSlowRuleEndsWithTheItem) {
  ReadPace pace;
  pace.beginItem(0, 0);
  pace.arrived(1, 0);
  EXPECT_EQ(pace.waitLimit(kSlow), 0);
  pace.endItem();
  EXPECT_EQ(pace.waitLimit(kSlow), kIdle);
  pace.beginItem(0, kSlow);
  EXPECT_EQ(pace.waitLimit(kSlow + 1), kIdle) << "a new item starts its own clock";
}

TEST(PaceLimits, TestSettingIsThreeNumbersOrNothing) {
  std::optional<PaceLimits> limits = parsePaceLimits("300:200:10240");
  ASSERT_TRUE(limits);
  EXPECT_EQ(limits->idleMilliseconds, 300);
  EXPECT_EQ(limits->slowMilliseconds, 200);
  EXPECT_EQ(limits->minBytesPerSecond, 10240);
  for (const char* wrong : {"", "300", "300:200", "300:200:", "300:200:1:4", "0:1:1", "-1:2:3",
                            "300:200:99999999999999999999", "a:b:c"}) {
    EXPECT_FALSE(parsePaceLimits(wrong)) << wrong;
  }
}

}  // namespace
}  // namespace tavik
