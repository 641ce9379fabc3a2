#include "reader/search_pattern.h"

#include "common/trace_frame.h"

namespace tavik {

namespace {

char upperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

}  // namespace

SearchPattern& searchPattern() {
  static SearchPattern pattern;
  return pattern;
}

void SearchPattern::compilePat(std::string_view pattern) {
  TAVIK_TRACE("compilePat", "tavik");
  const std::size_t m = pattern.size() < kMaxPattern ? pattern.size() : kMaxPattern;
  for (std::size_t i = 0; i < m; ++i) pattern_[i] = foldSearchChar(pattern[i]);
  pattern_[m] = '\0';
  length_ = static_cast<int16_t>(m);
  for (uint8_t& entry : skip_) entry = static_cast<uint8_t>(m);
  for (std::size_t i = 0; i < m; ++i) {
    const uint8_t distance = static_cast<uint8_t>(m - 1 - i);
    skip_[static_cast<unsigned char>(pattern_[i]) & 0x7F] = distance;
    skip_[static_cast<unsigned char>(upperCase(pattern_[i])) & 0x7F] = distance;
  }
}

const char* SearchPattern::search(const char* text, std::size_t n) const {
  TAVIK_TRACE("search", "tavik");
  const std::size_t m = static_cast<std::size_t>(length_);
  if (m == 0 || n < m) return nullptr;
  const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
  const char last = pattern_[m - 1];
  // Positions are those of the text character under the pattern's last one.
  // Far from the end three skips per round cannot run past it: each is at
  // most m.
  const std::size_t fastEnd = n > 4 * m ? n - 4 * m : 0;
  std::size_t p = m - 1;
  for (;;) {
    while (p < fastEnd && skip_[t[p] & 0x7F] != 0) {
      p += skip_[t[p] & 0x7F];
      p += skip_[t[p] & 0x7F];
      p += skip_[t[p] & 0x7F];
    }
    while (p < n && skip_[t[p] & 0x7F] != 0) ++p;
    if (p >= n) return nullptr;
    if (foldSearchChar(static_cast<char>(t[p])) == last) {
      std::size_t j = 1;
      while (j < m && foldSearchChar(static_cast<char>(t[p - j])) == pattern_[m - 1 - j]) ++j;
      if (j == m) return text + (p - (m - 1));
    }
    ++p;
  }
}

}  // namespace tavik
