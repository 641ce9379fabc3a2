/*
 * Walks UTF-8 text one character at a time to check it, measure it in terminal cells or change its
 * case. decodeUtf8 yields a code point and the number of bytes to advance; the code point then
 * goes to a width or case lookup, and folded characters are encoded again by appendUtf8. Lookups
 * that need Unicode data share one C.UTF-8 locale object, with built-in ranges standing in when it
 * cannot be created.
 */
#include "common/unicode_text.h"

#include <locale.h>
#include <wchar.h>
#include <wctype.h>

#include <array>
#include <cstring>
#include <memory>

#include "platform/utf8_encoding.h"

namespace tavik {
namespace {

// The C library's Unicode tables are those of its C.UTF-8 locale, the same
// ones a terminal on this system measures with; the user's own locale plays
// no part. Without that locale a small table covers the common cases.
locale_t unicodeLocale() {
  // Created on the first call and kept for the whole run. A null result is kept too, so the choice
  // between library and fallback cannot change midway.
  static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

int fallbackCells(char32_t c) {
  if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x200B && c <= 0x200F) || (c >= 0xFE00 && c <= 0xFE0F)) {
    return 0;
  }
  if ((c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
      (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
      (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) || (c >= 0x1F900 && c <= 0x1F9FF) ||
      (c >= 0x20000 && c <= 0x3FFFD)) {
    return 2;
  }
  return 1;
}

int libraryCells(char32_t c) {
  locale_t locale = unicodeLocale();
  if (locale == static_cast<locale_t>(nullptr)) return fallbackCells(c);
  // wcwidth has no form that takes a locale, so the thread's locale is switched around this one
  // call. Without the switch back, the caller's later locale-dependent calls would run under
  // C.UTF-8.
  locale_t old = uselocale(locale);
  int width = wcwidth(static_cast<wchar_t>(c));
  uselocale(old);
  // Controls and unassigned code points take one cell: the screen shows a
  // glyph or a placeholder for them.
  return width < 0 ? 1 : width;
}

// Widths of the Basic Multilingual Plane, worked out once.
const std::array<uint8_t, 0x10000>& planeZeroCells() {
  // A function static is initialised once even if several threads arrive together, and the heap
  // allocation keeps the 64 KiB array off the stack while it is filled.
  static const std::unique_ptr<std::array<uint8_t, 0x10000>> table = [] {
    auto cells = std::make_unique<std::array<uint8_t, 0x10000>>();
    for (char32_t c = 0; c < 0x10000; ++c) (*cells)[c] = static_cast<uint8_t>(c < 0x300 ? 1 : libraryCells(c));
    return cells;
  }();
  return *table;
}

char32_t fallbackFold(char32_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
  // Here a capital's small letter is the next code point, but the parity of capitals changes along
  // the range: 0x100 (even) gives 0x101, while 0x139 (odd) gives 0x13A.
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149) {
    const bool evenUpper = c < 0x138 || (c >= 0x14A && c < 0x178);
    if (evenUpper ? (c % 2 == 0) : (c % 2 == 1 && c != 0x17F)) return c + 1;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

}  // namespace

// Needs at < text.size(). The lead byte sets the length, its own payload bits and the smallest
// value that length may encode; each continuation byte adds six bits. For E2 82 AC, c goes 0x2,
// 0x82, 0x20AC. *bytes stays 1 on every failure, so a caller resumes at the very next byte.
char32_t decodeUtf8(std::string_view text, std::size_t at, std::size_t* bytes) {
  *bytes = 1;
  const std::size_t size = text.size();
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return lead;
  std::size_t length;
  char32_t c;
  char32_t lowest;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F, lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F, lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07, lowest = 0x10000;
  } else {
    return kReplacementChar;
  }
  if (size - at < length) return kReplacementChar;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(at + i);
    if ((next & 0xC0) != 0x80) return kReplacementChar;
    c = (c << 6) | (next & 0x3F);
  }
  // Only the finished value reveals these cases: E0 80 80 decodes to 0, below the 0x800 that three
  // bytes must reach, and ED A0 80 decodes to the surrogate 0xD800.
  if (c < lowest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kReplacementChar;
  *bytes = length;
  return c;
}

void appendUtf8(char32_t c, std::string* out) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacementChar;
  appendUtf8Char(c, out);
}

bool isValidUtf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    // Eight ASCII bytes at a time: most text is ASCII.
    while (at + 8 <= text.size()) {
      uint64_t word;
      std::memcpy(&word, text.data() + at, 8);
      // A set top bit in any of the eight bytes means non-ASCII. The code below then steps over
      // the ASCII bytes before it singly.
      if (word & 0x8080808080808080ULL) break;
      at += 8;
    }
    if (at >= text.size()) break;
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    std::size_t bytes;
    // The length tells an error from a genuine U+FFFD in the text, which decodes to the same value
    // but takes three bytes.
    if (decodeUtf8(text, at, &bytes) == kReplacementChar && bytes == 1) return false;
    at += bytes;
  }
  return true;
}

int charCells(char32_t c) {
  if (c < 0x300) return 1;
  if (c < 0x10000) return planeZeroCells()[c];
  return libraryCells(c);
}

int textCells(std::string_view text) {
  int cells = 0;
  for (std::size_t at = 0, bytes = 0; at < text.size(); at += bytes) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      bytes = 1;
      ++cells;
      continue;
    }
    cells += charCells(decodeUtf8(text, at, &bytes));
  }
  return cells;
}

std::string_view cutToCells(std::string_view text, int cells) {
  int used = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t bytes;
    const int width = charCells(decodeUtf8(text, at, &bytes));
    // A wide character with one cell left ends the prefix, so the result may fill fewer cells than
    // allowed. A zero-width character still passes when used equals cells.
    if (used + width > cells) break;
    used += width;
    at += bytes;
  }
  return text.substr(0, at);
}

char32_t foldCase(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
  locale_t locale = unicodeLocale();
  if (locale == static_cast<locale_t>(nullptr)) return fallbackFold(c);
  // Final sigma folds with sigma.
  if (c == 0x3C2) return 0x3C3;
  return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), locale));
}

char32_t upperCase(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
  locale_t locale = unicodeLocale();
  if (locale == static_cast<locale_t>(nullptr)) {
    // The exclusions are not small letters with a capital 0x20 below: 0xF7 is the division sign,
    // and final sigma 0x3C2 would land on the unassigned 0x3A2.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) || (c >= 0x430 && c <= 0x44F)) {
      return c - 0x20;
    }
    return c;
  }
  return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), locale));
}

std::string foldText(std::string_view text) {
  std::string folded;
  // Only a starting size: a malformed byte grows to the three bytes of U+FFFD.
  folded.reserve(text.size());
  for (std::size_t at = 0, bytes = 0; at < text.size(); at += bytes) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) {
      bytes = 1;
      folded.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
      continue;
    }
    appendUtf8(foldCase(decodeUtf8(text, at, &bytes)), &folded);
  }
  return folded;
}

}  // namespace tavik
