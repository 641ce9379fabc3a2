#pragma once

#include <string>
#include <string_view>

namespace tavik {

// Text in a named character set, turned into UTF-8 for the screen.

// Converts text from charset (any name iconv knows: ISO-8859-x,
// Windows-125x, KOI8-R, CP437 ...) to UTF-8, appending to *out. Bytes that
// are invalid in the charset become U+FFFD. False, *out unchanged, when the
// charset is not known.
bool convertToUtf8(std::string_view text, std::string_view charset, std::string* out);

// The text as UTF-8 with every malformed byte replaced by U+FFFD.
std::string repairUtf8(std::string_view text);

// Text whose charset nobody named: as it is when it is valid UTF-8, else
// read in fallbackCharset (the UnlabelledCharset setting), else in
// ISO-8859-1, which every byte is valid in.
std::string unlabelledToUtf8(std::string_view text, std::string_view fallbackCharset);

// Text labelled with charset: converted from it when it is known; an
// unknown label is taken as no label.
std::string labelledToUtf8(std::string_view text, std::string_view charset,
                           std::string_view fallbackCharset);

}  // namespace tavik
