/*
 * Checks that splitLines removes LF and CR LF, returns no lines for empty text, adds none after a
 * final line end, and keeps a lone CR.
 */
#include "common/text_lines.h"

#include <gtest/gtest.h>

namespace tavik {
namespace {

TEST(SplitLines, DropsLineEndsOfEitherKindAndKeepsAnUnendedLastLine) {
  using V = std::vector<std::string>;
  struct Case {
    const char* text;
    V lines;
  } cases[] = {
      {"", {}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"x\ry\n", {"x\ry"}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitLines(c.text), c.lines) << c.text;
}

}  // namespace
}  // namespace tavik
