/*
 * Converts both ways between code page 437 bytes and Unicode, and encodes code points as UTF-8.
 * One table, indexed by byte, holds the glyphs as UTF-8 text; it serves display directly and is
 * decoded again when the code point itself is wanted. The opposite direction uses a second,
 * hand-written table sorted by code point, with printable ASCII answered before the search. The
 * two tables are not derived from each other, so a changed glyph needs a matching change in both.
 * No function here keeps state between calls.
 */
#include "platform/terminal_glyphs.h"

#include <algorithm>
#include <iterator>

namespace tavik {

namespace {

// UTF-8 forms of the 256 code page 437 glyphs. Byte 00h is shown as a blank,
// the way the PC's video memory shows it.
const char* const kGlyphs[256] = {
    " ", "\xe2\x98\xba", "\xe2\x98\xbb", "\xe2\x99\xa5", "\xe2\x99\xa6", "\xe2\x99\xa3", "\xe2\x99\xa0", "\xe2\x80\xa2",
    "\xe2\x97\x98", "\xe2\x97\x8b", "\xe2\x97\x99", "\xe2\x99\x82", "\xe2\x99\x80", "\xe2\x99\xaa", "\xe2\x99\xab", "\xe2\x98\xbc",
    "\xe2\x96\xba", "\xe2\x97\x84", "\xe2\x86\x95", "\xe2\x80\xbc", "\xc2\xb6", "\xc2\xa7", "\xe2\x96\xac", "\xe2\x86\xa8",
    "\xe2\x86\x91", "\xe2\x86\x93", "\xe2\x86\x92", "\xe2\x86\x90", "\xe2\x88\x9f", "\xe2\x86\x94", "\xe2\x96\xb2", "\xe2\x96\xbc",
    " ", "!", "\"", "#", "$", "%", "&", "'",
    "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7",
    "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G",
    "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W",
    "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g",
    "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w",
    "x", "y", "z", "{", "|", "}", "~", "\xe2\x8c\x82",
    "\xc3\x87", "\xc3\xbc", "\xc3\xa9", "\xc3\xa2", "\xc3\xa4", "\xc3\xa0", "\xc3\xa5", "\xc3\xa7",
    "\xc3\xaa", "\xc3\xab", "\xc3\xa8", "\xc3\xaf", "\xc3\xae", "\xc3\xac", "\xc3\x84", "\xc3\x85",
    "\xc3\x89", "\xc3\xa6", "\xc3\x86", "\xc3\xb4", "\xc3\xb6", "\xc3\xb2", "\xc3\xbb", "\xc3\xb9",
    "\xc3\xbf", "\xc3\x96", "\xc3\x9c", "\xc2\xa2", "\xc2\xa3", "\xc2\xa5", "\xe2\x82\xa7", "\xc6\x92",
    "\xc3\xa1", "\xc3\xad", "\xc3\xb3", "\xc3\xba", "\xc3\xb1", "\xc3\x91", "\xc2\xaa", "\xc2\xba",
    "\xc2\xbf", "\xe2\x8c\x90", "\xc2\xac", "\xc2\xbd", "\xc2\xbc", "\xc2\xa1", "\xc2\xab", "\xc2\xbb",
    "\xe2\x96\x91", "\xe2\x96\x92", "\xe2\x96\x93", "\xe2\x94\x82", "\xe2\x94\xa4", "\xe2\x95\xa1", "\xe2\x95\xa2", "\xe2\x95\x96",
    "\xe2\x95\x95", "\xe2\x95\xa3", "\xe2\x95\x91", "\xe2\x95\x97", "\xe2\x95\x9d", "\xe2\x95\x9c", "\xe2\x95\x9b", "\xe2\x94\x90",
    "\xe2\x94\x94", "\xe2\x94\xb4", "\xe2\x94\xac", "\xe2\x94\x9c", "\xe2\x94\x80", "\xe2\x94\xbc", "\xe2\x95\x9e", "\xe2\x95\x9f",
    "\xe2\x95\x9a", "\xe2\x95\x94", "\xe2\x95\xa9", "\xe2\x95\xa6", "\xe2\x95\xa0", "\xe2\x95\x90", "\xe2\x95\xac", "\xe2\x95\xa7",
    "\xe2\x95\xa8", "\xe2\x95\xa4", "\xe2\x95\xa5", "\xe2\x95\x99", "\xe2\x95\x98", "\xe2\x95\x92", "\xe2\x95\x93", "\xe2\x95\xab",
    "\xe2\x95\xaa", "\xe2\x94\x98", "\xe2\x94\x8c", "\xe2\x96\x88", "\xe2\x96\x84", "\xe2\x96\x8c", "\xe2\x96\x90", "\xe2\x96\x80",
    "\xce\xb1", "\xc3\x9f", "\xce\x93", "\xcf\x80", "\xce\xa3", "\xcf\x83", "\xc2\xb5", "\xcf\x84",
    "\xce\xa6", "\xce\x98", "\xce\xa9", "\xce\xb4", "\xe2\x88\x9e", "\xcf\x86", "\xce\xb5", "\xe2\x88\xa9",
    "\xe2\x89\xa1", "\xc2\xb1", "\xe2\x89\xa5", "\xe2\x89\xa4", "\xe2\x8c\xa0", "\xe2\x8c\xa1", "\xc3\xb7", "\xe2\x89\x88",
    "\xc2\xb0", "\xe2\x88\x99", "\xc2\xb7", "\xe2\x88\x9a", "\xe2\x81\xbf", "\xc2\xb2", "\xe2\x96\xa0", "\xc2\xa0",
};

// One row of the reverse table. Rows are filled by position, so swapping the two fields would swap
// their meaning in every row. Printable ASCII has no rows, and neither does byte 00h, whose blank
// is the same character as 20h.
struct Reverse {
  uint32_t codePoint;
  uint8_t byte;
};

// Sorted by code point, for binary search of typed non-ASCII characters.
const Reverse kReverse[] = {
    {0x00a0, 0xff},
    {0x00a1, 0xad},
    {0x00a2, 0x9b},
    {0x00a3, 0x9c},
    {0x00a5, 0x9d},
    {0x00a7, 0x15},
    {0x00aa, 0xa6},
    {0x00ab, 0xae},
    {0x00ac, 0xaa},
    {0x00b0, 0xf8},
    {0x00b1, 0xf1},
    {0x00b2, 0xfd},
    {0x00b5, 0xe6},
    {0x00b6, 0x14},
    {0x00b7, 0xfa},
    {0x00ba, 0xa7},
    {0x00bb, 0xaf},
    {0x00bc, 0xac},
    {0x00bd, 0xab},
    {0x00bf, 0xa8},
    {0x00c4, 0x8e},
    {0x00c5, 0x8f},
    {0x00c6, 0x92},
    {0x00c7, 0x80},
    {0x00c9, 0x90},
    {0x00d1, 0xa5},
    {0x00d6, 0x99},
    {0x00dc, 0x9a},
    {0x00df, 0xe1},
    {0x00e0, 0x85},
    {0x00e1, 0xa0},
    {0x00e2, 0x83},
    {0x00e4, 0x84},
    {0x00e5, 0x86},
    {0x00e6, 0x91},
    {0x00e7, 0x87},
    {0x00e8, 0x8a},
    {0x00e9, 0x82},
    {0x00ea, 0x88},
    {0x00eb, 0x89},
    {0x00ec, 0x8d},
    {0x00ed, 0xa1},
    {0x00ee, 0x8c},
    {0x00ef, 0x8b},
    {0x00f1, 0xa4},
    {0x00f2, 0x95},
    {0x00f3, 0xa2},
    {0x00f4, 0x93},
    {0x00f6, 0x94},
    {0x00f7, 0xf6},
    {0x00f9, 0x97},
    {0x00fa, 0xa3},
    {0x00fb, 0x96},
    {0x00fc, 0x81},
    {0x00ff, 0x98},
    {0x0192, 0x9f},
    {0x0393, 0xe2},
    {0x0398, 0xe9},
    {0x03a3, 0xe4},
    {0x03a6, 0xe8},
    {0x03a9, 0xea},
    {0x03b1, 0xe0},
    {0x03b4, 0xeb},
    {0x03b5, 0xee},
    {0x03c0, 0xe3},
    {0x03c3, 0xe5},
    {0x03c4, 0xe7},
    {0x03c6, 0xed},
    {0x2022, 0x07},
    {0x203c, 0x13},
    {0x207f, 0xfc},
    {0x20a7, 0x9e},
    {0x2190, 0x1b},
    {0x2191, 0x18},
    {0x2192, 0x1a},
    {0x2193, 0x19},
    {0x2194, 0x1d},
    {0x2195, 0x12},
    {0x21a8, 0x17},
    {0x2219, 0xf9},
    {0x221a, 0xfb},
    {0x221e, 0xec},
    {0x221f, 0x1c},
    {0x2229, 0xef},
    {0x2248, 0xf7},
    {0x2261, 0xf0},
    {0x2264, 0xf3},
    {0x2265, 0xf2},
    {0x2302, 0x7f},
    {0x2310, 0xa9},
    {0x2320, 0xf4},
    {0x2321, 0xf5},
    {0x2500, 0xc4},
    {0x2502, 0xb3},
    {0x250c, 0xda},
    {0x2510, 0xbf},
    {0x2514, 0xc0},
    {0x2518, 0xd9},
    {0x251c, 0xc3},
    {0x2524, 0xb4},
    {0x252c, 0xc2},
    {0x2534, 0xc1},
    {0x253c, 0xc5},
    {0x2550, 0xcd},
    {0x2551, 0xba},
    {0x2552, 0xd5},
    {0x2553, 0xd6},
    {0x2554, 0xc9},
    {0x2555, 0xb8},
    {0x2556, 0xb7},
    {0x2557, 0xbb},
    {0x2558, 0xd4},
    {0x2559, 0xd3},
    {0x255a, 0xc8},
    {0x255b, 0xbe},
    {0x255c, 0xbd},
    {0x255d, 0xbc},
    {0x255e, 0xc6},
    {0x255f, 0xc7},
    {0x2560, 0xcc},
    {0x2561, 0xb5},
    {0x2562, 0xb6},
    {0x2563, 0xb9},
    {0x2564, 0xd1},
    {0x2565, 0xd2},
    {0x2566, 0xcb},
    {0x2567, 0xcf},
    {0x2568, 0xd0},
    {0x2569, 0xca},
    {0x256a, 0xd8},
    {0x256b, 0xd7},
    {0x256c, 0xce},
    {0x2580, 0xdf},
    {0x2584, 0xdc},
    {0x2588, 0xdb},
    {0x258c, 0xdd},
    {0x2590, 0xde},
    {0x2591, 0xb0},
    {0x2592, 0xb1},
    {0x2593, 0xb2},
    {0x25a0, 0xfe},
    {0x25ac, 0x16},
    {0x25b2, 0x1e},
    {0x25ba, 0x10},
    {0x25bc, 0x1f},
    {0x25c4, 0x11},
    {0x25cb, 0x09},
    {0x25d8, 0x08},
    {0x25d9, 0x0a},
    {0x263a, 0x01},
    {0x263b, 0x02},
    {0x263c, 0x0f},
    {0x2640, 0x0c},
    {0x2642, 0x0b},
    {0x2660, 0x06},
    {0x2663, 0x05},
    {0x2665, 0x03},
    {0x2666, 0x04},
    {0x266a, 0x0d},
    {0x266b, 0x0e},
};

}  // namespace

// The index needs no range check: a uint8_t reaches exactly the 256 entries. The caller gets a
// pointer to a string literal and must not free or change it.
const char* cp437Glyph(uint8_t byte) { return kGlyphs[byte]; }

// Appends to `out` and keeps what is already there. The size of `c` alone picks a length of one to
// four bytes; nothing is rejected, so the caller must pass a valid Unicode scalar value.
void appendUtf8Char(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // Two bytes carry 5 + 6 bits: U+00E9 gives C3 A9.
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // Three bytes carry 4 + 6 + 6 bits: U+20A7 gives E2, then 82 from the middle six bits, then
    // A7.
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    // Four bytes carry 3 + 6 + 6 + 6 bits: U+1F600 gives F0 9F 98 80.
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Decodes the glyph's own UTF-8 text instead of keeping a third table. Bytes 00h and 20h both give
// U+0020, so going back through cp437FromUnicode turns 00h into 20h.
char32_t cp437ToUnicode(uint8_t byte) {
  // Read as unsigned: where plain char is signed, a lead byte such as E2 would be negative and
  // pass the ASCII test below.
  const unsigned char* g = reinterpret_cast<const unsigned char*>(kGlyphs[byte]);
  if (g[0] < 0x80) return g[0];
  // A lead byte below E0 means two bytes. Byte 82h is stored as C3 A9: 03h << 6 is C0h, and with
  // 29h that makes U+00E9.
  if (g[0] < 0xE0) return static_cast<char32_t>(((g[0] & 0x1F) << 6) | (g[1] & 0x3F));
  // Everything left is taken as three bytes, the longest form in the table; a four-byte glyph
  // would need its own branch. Byte 07h is stored as E2 80 A2, which gives 2000h + 0 + 22h =
  // U+2022.
  return static_cast<char32_t>(((g[0] & 0x0F) << 12) | ((g[1] & 0x3F) << 6) | (g[2] & 0x3F));
}

// The result is an int so that -1 stays distinct from all 256 byte values. It can be below 20h, as
// U+2022 gives 07h; the input parser checks for that so a typed bullet is not taken for a control
// key.
int cp437FromUnicode(uint32_t codePoint) {
  // These characters equal their bytes and would not be found below. 7Fh is left out because byte
  // 7Fh shows U+2302, so code point 7Fh gives -1, as do the control codes.
  if (codePoint >= 0x20 && codePoint < 0x7f) return static_cast<int>(codePoint);
  const Reverse* end = std::end(kReverse);
  // Finds the first row not below `codePoint`, which works only while the rows stay in ascending
  // order; a misplaced row could hide itself or others.
  const Reverse* it = std::lower_bound(
      std::begin(kReverse), end, codePoint,
      [](const Reverse& r, uint32_t cp) { return r.codePoint < cp; });
  // The search gives a position, not a match: U+00A4 lands on the row for U+00A5 and is refused.
  // The end test must come first, since a code point above U+266B leaves no row to read.
  if (it == end || it->codePoint != codePoint) return -1;
  return it->byte;
}

}  // namespace tavik
