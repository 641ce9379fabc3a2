#pragma once

#include <string>

namespace tavik {

// Appends c (at most U+10FFFF, no surrogate) as UTF-8. Shared by the
// terminal writer and the text layer, which cannot see each other.
void appendUtf8Char(char32_t c, std::string* out);

}  // namespace tavik
