/*
 * Compiles a search string into one or two folded byte forms and finds the leftmost match in a
 * block of text without regard to case. compilePat must run first: it builds the UTF-8 form and,
 * where the characters allow it, a Latin-1 form, each with its own skip table. A form's search
 * jumps along the text by that table and verifies each candidate, byte by byte or character by
 * character. Over stored bytes the results of both forms are merged, and shown text uses the UTF-8
 * form alone.
 */
#include "reader/search_pattern.h"

#include <algorithm>
#include <array>

#include "common/trace_frame.h"
#include "common/unicode_text.h"
#include "message/charset_conversion.h"

namespace tavik {

namespace {

using FoldTable = std::array<uint8_t, 256>;

// ASCII letters folded; bytes with bit 7 set stay what they are.
const FoldTable& asciiFold() {
  // Form::fold keeps a bare pointer into this table, so it has to outlive every pattern; a
  // function static does.
  static const FoldTable table = [] {
    FoldTable t;
    for (int c = 0; c < 256; ++c) t[c] = static_cast<uint8_t>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return t;
  }();
  return table;
}

// ASCII and Latin-1 letters folded.
const FoldTable& latin1Fold() {
  static const FoldTable table = [] {
    FoldTable t = asciiFold();
    for (int c = 0xC0; c <= 0xDE; ++c) {
      // Capitals lie 0x20 below their small letters, as 0xC9 (É) does below 0xE9 (é). 0xD7 is the
      // multiplication sign, and folding it would make it equal to the division sign 0xF7.
      if (c != 0xD7) t[c] = static_cast<uint8_t>(c + 0x20);
    }
    return t;
  }();
  return table;
}

// The spellings of a folded character that fold to it and take as many
// bytes in the form: itself, its upper case, and final sigma for sigma.
std::vector<std::string> variants(char32_t folded, bool latin1) {
  std::vector<char32_t> characters = {folded};
  const char32_t upper = upperCase(folded);
  // A capital beyond 0xFF has no Latin-1 byte. For ÿ it is U+0178, which the cast below would cut
  // to 0x78, the letter x.
  if (upper != folded && (!latin1 || upper <= 0xFF)) characters.push_back(upper);
  if (folded == 0x3C3 && !latin1) characters.push_back(0x3C2);
  std::vector<std::string> spelt;
  for (char32_t c : characters) {
    std::string bytes;
    if (latin1) {
      bytes.push_back(static_cast<char>(c));
    } else {
      appendUtf8(c, &bytes);
    }
    spelt.push_back(bytes);
  }
  return spelt;
}

}  // namespace

SearchPattern& searchPattern() {
  static SearchPattern pattern;
  return pattern;
}

void SearchPattern::Form::build(std::string_view folded, bool latin1) {
  bytes.clear();
  units.clear();
  characters.clear();
  simple = true;
  fold = (latin1 ? latin1Fold() : asciiFold()).data();
  for (std::size_t at = 0, length = 0; at < folded.size(); at += length) {
    const char32_t c = decodeUtf8(folded, at, &length);
    const std::size_t start = bytes.size();
    if (latin1) {
      // The cast loses nothing, because compilePat builds this form only when every folded
      // character is at most 0xFF.
      bytes.push_back(static_cast<char>(c));
    } else {
      bytes.append(folded.substr(at, length));
    }
    const std::size_t unit = bytes.size() - start;
    if (unit > 1) simple = false;
    units.push_back(static_cast<uint8_t>(unit));
    characters.push_back(c);
    // Zeros pad the continuation bytes so that units and characters stay parallel to bytes: é in
    // UTF-8 gives units 2, 0.
    for (std::size_t i = 1; i < unit; ++i) {
      units.push_back(0);
      characters.push_back(0);
    }
  }
  const std::size_t m = bytes.size();
  // A byte that occurs nowhere in the pattern lets the text move on by the whole length m.
  for (uint8_t& entry : skip) entry = static_cast<uint8_t>(std::min<std::size_t>(m, 255));
  for (std::size_t i = 0; i < m; ++i) {
    if (units[i] == 0) continue;
    for (const std::string& spelling : variants(characters[i], latin1)) {
      // A spelling of another byte length is left out because matchesAt would refuse it anyway.
      if (spelling.size() != units[i]) continue;
      for (std::size_t j = 0; j < spelling.size(); ++j) {
        uint8_t& entry = skip[static_cast<unsigned char>(spelling[j])];
        // The minimum keeps the distance from the rightmost occurrence to the pattern's end. For
        // "abca" the entries are a 0, b 2, c 1 and other bytes 4; A, B and C get the same as their
        // small letters.
        entry = static_cast<uint8_t>(std::min<std::size_t>(entry, m - 1 - (i + j)));
      }
    }
  }
}

// The caller guarantees that start + m is at most n, so every byte read through t lies in the
// text.
bool SearchPattern::Form::matchesAt(const unsigned char* t, std::size_t start, std::size_t n) const {
  const std::size_t m = bytes.size();
  for (std::size_t i = 0; i < m;) {
    if (units[i] == 1) {
      if (fold[t[start + i]] != static_cast<unsigned char>(bytes[i])) return false;
      ++i;
      continue;
    }
    std::size_t length;
    // The view stops at the end of the text, so a sequence cut off there is not read past n.
    const std::string_view rest(reinterpret_cast<const char*>(t) + start + i, std::min<std::size_t>(4, n - start - i));
    const char32_t c = decodeUtf8(rest, 0, &length);
    if (length != units[i] || foldCase(c) != characters[i]) return false;
    i += length;
  }
  return true;
}

const char* SearchPattern::Form::search(const char* text, std::size_t n) const {
  const std::size_t m = bytes.size();
  // Also protects bytes[m - 1] and the start position m - 1 below, which need a non-empty pattern.
  if (m == 0 || n < m) return nullptr;
  const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
  const unsigned char last = static_cast<unsigned char>(bytes[m - 1]);
  // Positions are those of the text byte under the pattern's last one. Far
  // from the end three skips per round cannot run past it: each is at most
  // m.
  const std::size_t fastEnd = n > 4 * m ? n - 4 * m : 0;
  std::size_t p = m - 1;
  for (;;) {
    // A zero skip stands still, so the later steps of a round cannot leave a candidate once
    // reached. With m 5 and n 100, fastEnd is 80, and a round from 79 ends at 94 at most.
    while (p < fastEnd && skip[t[p]] != 0) {
      p += skip[t[p]];
      p += skip[t[p]];
      p += skip[t[p]];
    }
    while (p < n && skip[t[p]] != 0) ++p;
    if (p >= n) return nullptr;
    if (simple) {
      if (fold[t[p]] == last) {
        std::size_t j = 1;
        while (j < m && fold[t[p - j]] == static_cast<unsigned char>(bytes[m - 1 - j])) ++j;
        if (j == m) return text + (p - (m - 1));
      }
    } else if (matchesAt(t, p - (m - 1), n)) {
      return text + (p - (m - 1));
    }
    // After a failed candidate the text moves by one byte only, so that no overlapping match is
    // jumped over.
    ++p;
  }
}

void SearchPattern::compilePat(std::string_view pattern) {
  TAVIK_TRACE("compilePat", "tavik");
  const std::string utf8 = unlabelledToUtf8(pattern, "ISO-8859-1");
  std::string folded;
  std::size_t characters = 0;
  bool fitsLatin1 = true;
  bool ascii = true;
  for (std::size_t at = 0, length = 0; at < utf8.size() && characters < kMaxPattern; at += length, ++characters) {
    const char32_t c = foldCase(decodeUtf8(utf8, at, &length));
    if (c >= 0x80) ascii = false;
    if (c > 0xFF) fitsLatin1 = false;
    appendUtf8(c, &folded);
  }
  utf8_.build(folded, false);
  // Pure ASCII has the same bytes in both forms, so one is enough, while "café" takes five bytes
  // in UTF-8 and four in Latin-1. When this is false latin1_ may still hold an earlier pattern and
  // must not be used.
  hasLatin1_ = !ascii && fitsLatin1;
  if (hasLatin1_) latin1_.build(folded, true);
}

const char* SearchPattern::searchShown(const char* text, std::size_t n) const {
  TAVIK_TRACE("search", "tavik");
  return utf8_.search(text, n);
}

namespace {

// Whether the byte at k of text belongs to a valid UTF-8 sequence of more
// than one byte: a Latin-1 form matching there would be half a character.
bool insideUtf8(const char* text, std::size_t n, std::size_t k) {
  if (static_cast<unsigned char>(text[k]) < 0x80) return false;
  // A UTF-8 sequence has at most four bytes, so one that covers k starts no more than three bytes
  // before it.
  for (std::size_t start = k >= 3 ? k - 3 : 0; start <= k; ++start) {
    std::size_t length;
    const std::string_view rest(text + start, std::min<std::size_t>(4, n - start));
    if (decodeUtf8(rest, 0, &length) != kReplacementChar && length > 1 && start + length > k) return true;
  }
  return false;
}

}  // namespace

const char* SearchPattern::search(const char* text, std::size_t n) const {
  TAVIK_TRACE("search", "tavik");
  const char* hit = utf8_.search(text, n);
  if (!hasLatin1_) return hit;
  // The Latin-1 form only needs to look before the UTF-8 hit.
  const std::size_t m = latin1_.bytes.size();
  // Only a match starting before the UTF-8 hit can win. With the hit at 100 and m 4, end is 103,
  // so the last start tried is 99.
  std::size_t end = hit == nullptr ? n : std::min(n, static_cast<std::size_t>(hit - text) + m - 1);
  std::size_t from = 0;
  while (const char* other = latin1_.search(text + from, end - from)) {
    const std::size_t at = static_cast<std::size_t>(other - text);
    bool half = false;
    // Searching for ã, Latin-1 0xE3, would otherwise hit the first byte of a UTF-8 é, C3 A9, since
    // 0xC3 folds to 0xE3. Such a hit is dropped and the search resumes one byte later.
    for (std::size_t k = at; k < at + m && !half; ++k) half = insideUtf8(text, n, k);
    if (!half) return other;
    from = at + 1;
  }
  return hit;
}

}  // namespace tavik
