#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavik {

// UTF-8 text as the screen shows it: characters, and the terminal cells
// each takes (two for wide CJK and emoji, none for combining marks). Widths
// come from a fixed table, never from the locale, so a line is laid out the
// same wherever it is shown.

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the character at text[at]; *bytes is how many bytes it took (at
// least 1). A malformed or overlong sequence, a surrogate or a cut
// sequence gives kReplacementChar for one byte.
char32_t decodeUtf8(std::string_view text, std::size_t at, std::size_t* bytes);
// Appends c as UTF-8 (kReplacementChar for values that are no character).
void appendUtf8(char32_t c, std::string* out);

bool isValidUtf8(std::string_view text);

// Terminal cells of one character: 0 for combining marks and zero-width
// characters, 2 for wide ones, 1 for the rest (controls included: the
// screen shows them as glyphs).
int charCells(char32_t c);
// Cells of a whole text.
int textCells(std::string_view text);
// The longest prefix of text that fits in cells without splitting a
// character; combining marks after the last character that fits stay
// with it.
std::string_view cutToCells(std::string_view text, int cells);

// Simple case folding for searches: the lower case of c where Unicode
// gives one of the same length in most scripts (Latin, Greek, Cyrillic,
// Armenian, full-width Latin); other characters are unchanged.
char32_t foldCase(char32_t c);
// The upper case of c (c itself where there is none of the same kind).
char32_t upperCase(char32_t c);
// The text with every character folded (malformed bytes become U+FFFD).
std::string foldText(std::string_view text);

}  // namespace tavik
