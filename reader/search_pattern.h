#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavik {

// Where the last search looked; "Search/Continue" goes on in the same one.
enum SearchScope : int16_t {
  kGroupScope = 0,
  kThreadScope = 1,
  kArticleScope = 2,
};

// The search string and its skip table. Matching is case-insensitive: a text
// character is compared as the ASCII lower case of its low 7 bits, so 0C1H
// matches "a". The pattern is lower case (the dialog's field folds typed
// letters), and compilePat folds what it is given the same way, so a pattern
// never holds a character no text could match.
class SearchPattern {
 public:
  static constexpr std::size_t kMaxPattern = 60;

  // Keeps at most kMaxPattern characters of pattern, folded, and builds the
  // skip table for them. An empty pattern matches nothing.
  void compilePat(std::string_view pattern);

  // The leftmost match in text[0, length), or nullptr. Text may hold any
  // bytes, NULs included.
  const char* search(const char* text, std::size_t length) const;
  bool matches(std::string_view text) const { return search(text.data(), text.size()) != nullptr; }

  // The pattern as compiled (what the dialog offers again).
  std::string_view pattern() const { return std::string_view(pattern_, length_); }
  int16_t length() const { return length_; }
  bool empty() const { return length_ == 0; }

  // The scope of the last search; the search actions set it.
  SearchScope scope() const { return scope_; }
  void setScope(SearchScope scope) { scope_ = scope; }

 private:
  char pattern_[kMaxPattern + 1] = {};
  int16_t length_ = 0;
  // Indexed by a character's low 7 bits: how far the text may move on when
  // that character lies under the pattern's last character; 0 where a match
  // may end.
  uint8_t skip_[128] = {};
  SearchScope scope_ = kGroupScope;
};

// The reader's one pattern, kept between searches.
SearchPattern& searchPattern();

// A text character as the search compares it.
inline char foldSearchChar(char c) {
  unsigned char low = static_cast<unsigned char>(c) & 0x7F;
  return static_cast<char>(low >= 'A' && low <= 'Z' ? low + ('a' - 'A') : low);
}

}  // namespace tavik
