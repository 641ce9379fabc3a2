/*
 * Runs parseDecimal over a table of texts and inclusive limits, expecting a value only for a
 * non-empty text made wholly of digits whose number is within the limit.
 */
#include "common/decimal_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace tavik {
namespace {

constexpr uint64_t kMax31 = 2147483647;
constexpr uint64_t kMax64 = std::numeric_limits<uint64_t>::max();

TEST(ParseDecimal, TakesDigitsUpToTheLimitAndNothingElse) {
  struct Case {
    const char* text;
    uint64_t max;
    std::optional<uint64_t> value;
  };
  // The limit itself passes: with max 8, "8" is taken and "9" refused. 18446744073709551616 is one
  // past 64 bits; a sum that wrapped would give 0.
  const Case cases[] = {
      {"0", kMax31, 0},
      {"000042", kMax31, 42},
      {"2147483647", kMax31, kMax31},
      {"2147483648", kMax31, std::nullopt},
      {"99999999999999999999", kMax31, std::nullopt},
      {"18446744073709551615", kMax64, kMax64},
      {"18446744073709551616", kMax64, std::nullopt},
      {"99999999999999999999", kMax64, std::nullopt},
      {"", kMax31, std::nullopt},
      {"-1", kMax31, std::nullopt},
      {"+1", kMax31, std::nullopt},
      {" 1", kMax31, std::nullopt},
      {"1 ", kMax31, std::nullopt},
      {"12a", kMax31, std::nullopt},
      {"0x10", kMax31, std::nullopt},
      {"9", 8, std::nullopt},
      {"8", 8, 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseDecimal(c.text, c.max), c.value) << '"' << c.text << "\" max " << c.max;
  }
}

}  // namespace
}  // namespace tavik
