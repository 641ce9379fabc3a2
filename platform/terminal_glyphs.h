#ifndef TAVIK_PLATFORM_TERMINAL_GLYPHS_H_
#define TAVIK_PLATFORM_TERMINAL_GLYPHS_H_

#include <cstdint>
#include <string>

#include "platform/utf8_encoding.h"

namespace tavik {

// The UTF-8 text that shows a code page 437 byte on a Unicode terminal. Every
// byte has a glyph of one column: control bytes show their PC symbols
// ("\xe2\x80\xa2" for 07h), 00h shows a blank. The result is static.
const char* cp437Glyph(uint8_t byte);

// The code page 437 byte that shows a Unicode character, or -1 when the code
// page has none.
int cp437FromUnicode(uint32_t codePoint);

// The Unicode character of a code page 437 glyph (blank for 00h).
char32_t cp437ToUnicode(uint8_t byte);

}  // namespace tavik

#endif  // TAVIK_PLATFORM_TERMINAL_GLYPHS_H_
