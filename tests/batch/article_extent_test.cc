/*
 * Checks the number rnewsCount reads from a batch line: blanks before it and text after it are
 * accepted, a line without a number gives -1, and one too large gives LONG_MAX.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "batch/unbatcher.h"

namespace tavik {
namespace {

TEST(RnewsCountTest, ReadsTheLengthAsPercentLdDoes) {
  struct Case {
    const char* line;
    long count;
  } cases[] = {
      {"#! rnews 1234\n", 1234},
      {"#! rnews\t 77\r\n", 77},
      {"#! RNEWS 5", 5},
      {"#! rnews -3\n", -3},
      {"#! rnews 12abc\n", 12},
      {"#! rnews\n", -1},
      {"#! rnews x\n", -1},
      {"#! rnews", -1},
      {"#! rn", -1},
      {"#! rnews 99999999999999999999\n", LONG_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(rnewsCount(c.line), c.count) << c.line;
}

}  // namespace
}  // namespace tavik
