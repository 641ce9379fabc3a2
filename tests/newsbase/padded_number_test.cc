/*
 * Compares appendPadded with the C library's zero padding, for values shorter than, equal to and
 * longer than the width, for negative ones and for both ends of the 64-bit range.
 */
#include "newsbase/padded_number.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tavik {
namespace {

TEST(PaddedNumberTest, WritesWhatPrintfWrites) {
  struct Case {
    int64_t value;
    int width;
  } cases[] = {
      {0, 8},          {7, 8},          {12345678, 8},       {123456789, 8},
      {-5, 8},         {-1234567, 8},   {-12345678, 8},      {1766476800, 0},
      {0, 0},          {INT64_MAX, 8},  {INT64_MIN, 8},      {42, 30},
  };
  for (const Case& c : cases) {
    char expected[64];
    // The sign counts towards the width: -5 at width 8 is "-0000005", seven digits and not eight.
    std::snprintf(expected, sizeof expected, "%0*lld", c.width, static_cast<long long>(c.value));
    // A string that is not empty at the start shows that the number is appended and earlier text
    // kept.
    std::string out = "x";
    appendPadded(out, c.value, c.width);
    EXPECT_EQ(out, std::string("x") + expected) << c.value << " " << c.width;
  }
}

}  // namespace
}  // namespace tavik
