/*
 * Checks that text in many charsets comes out as UTF-8. convertToUtf8 is strict about the
 * charset's name and refuses an unknown one, while the unlabelled and labelled variants always
 * give text in these cases by falling back to another charset.
 */
#include "message/charset_conversion.h"

#include <gtest/gtest.h>

namespace tavik::testing {
namespace {

TEST(CharsetConversion, ConvertsKnownCharsets) {
  struct Case {
    const char* charset;
    std::string text;
    const char* utf8;
  };
  const Case cases[] = {
      {"ISO-8859-1", "caf\xe9", "café"},
      {"iso-8859-15", "\xa4", "€"},
      {"windows-1252", "\x80 \x93q\x94", "€ “q”"},
      {"KOI8-R", "\xf0\xd2\xc9", "При"},
      {"CP437", "\x82\xc9\xcd", "é╔═"},
      {"ISO-8859-2", "\xb1", "ą"},
      {"utf-8", "ok \xe2\x82\xac", "ok €"},
  };
  for (const Case& c : cases) {
    std::string out;
    ASSERT_TRUE(convertToUtf8(c.text, c.charset, &out)) << c.charset;
    EXPECT_EQ(out, c.utf8) << c.charset;
  }
}

// A refusal leaves the output untouched. Each stray byte of the cut UTF-8 character gives its own
// U+FFFD.
TEST(CharsetConversion, UnknownCharsetIsRefusedAndBadBytesReplaced) {
  std::string out = "kept";
  EXPECT_FALSE(convertToUtf8("x", "x-no-such-charset", &out));
  EXPECT_EQ(out, "kept");
  // A byte invalid in UTF-8 and one cut at the end.
  EXPECT_EQ(repairUtf8("a\xff" "b\xe2\x82"), "a\uFFFDb\uFFFD\uFFFD");
  out.clear();
  // A double-byte character cut at the end.
  ASSERT_TRUE(convertToUtf8("a\x82\xa0" "b\x81", "Shift_JIS", &out));
  EXPECT_EQ(out, "aあb\uFFFD");
}

TEST(CharsetConversion, UnlabelledAndLabelledText) {
  EXPECT_EQ(unlabelledToUtf8("café", "CP437"), "café");  // valid UTF-8 stays
  EXPECT_EQ(unlabelledToUtf8("caf\x82", "CP437"), "café");
  EXPECT_EQ(unlabelledToUtf8("caf\xe9", "bogus"), "café");
  // A label the bytes contradict, or an unknown one, gives way to the third argument; a label that
  // fits wins over it.
  EXPECT_EQ(labelledToUtf8("caf\xe9", "us-ascii", "ISO-8859-1"), "café");
  EXPECT_EQ(labelledToUtf8("caf\xe9", "utf-8", "ISO-8859-1"), "café");  // mislabelled
  EXPECT_EQ(labelledToUtf8("\xe9", "x-unknown-label", "CP437"), "Θ");
  EXPECT_EQ(labelledToUtf8("\xe9", "windows-1251", "ISO-8859-1"), "й");
}

}  // namespace
}  // namespace tavik::testing
