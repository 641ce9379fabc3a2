#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavik {

// Where the last search looked; "Search/Continue" goes on in the same one.
enum SearchScope : int16_t {
  kGroupScope = 0,
  kThreadScope = 1,
  kArticleScope = 2,
};

// The search string and its skip tables. Matching is case-insensitive for
// every letter with a case, ASCII or not ("CAFÉ" finds "café"), and only a
// character equal to the pattern's after folding matches: "Á" is no "a",
// and a byte with bit 7 set never matches an ASCII character.
//
// The pattern is kept as UTF-8, folded (compilePat folds what it is
// given). Text shown on the screen is UTF-8 and is matched by the UTF-8
// form; stored articles may be in any charset, so `search` over stored
// bytes also tries the pattern's Latin-1 form where it has one.
class SearchPattern {
 public:
  // Characters, not bytes.
  static constexpr std::size_t kMaxPattern = 60;

  // Keeps at most kMaxPattern characters of pattern (UTF-8; bytes that are
  // not are read as Latin-1), folded, and builds the skip tables. An empty
  // pattern matches nothing.
  void compilePat(std::string_view pattern);

  // Stored bytes: the leftmost match of the UTF-8 or the Latin-1 form in
  // text[0, length), or nullptr. Text may hold any bytes, NULs included.
  const char* search(const char* text, std::size_t length) const;
  // Shown (UTF-8) text: the leftmost match of the UTF-8 form.
  const char* searchShown(const char* text, std::size_t length) const;
  bool matches(std::string_view text) const { return searchShown(text.data(), text.size()) != nullptr; }

  // The pattern as compiled (what the dialog offers again), UTF-8.
  std::string_view pattern() const { return utf8_.bytes; }
  // Bytes of the longest form: consecutive chunks of a text overlap by
  // length() - 1 so that no match is lost at a border.
  int16_t length() const { return static_cast<int16_t>(utf8_.bytes.size()); }
  bool empty() const { return utf8_.bytes.empty(); }

  // The scope of the last search; the search actions set it.
  SearchScope scope() const { return scope_; }
  void setScope(SearchScope scope) { scope_ = scope; }

 private:
  // One byte form of the pattern and its Horspool-type skip table.
  struct Form {
    std::string bytes;  // folded
    // Per byte: the length of the character that starts there (1 for a
    // byte compared through the fold table, 0 inside a longer character).
    std::vector<uint8_t> units;
    std::vector<char32_t> characters;  // the folded character where units > 1
    bool simple = true;                // every unit is one byte
    const uint8_t* fold = nullptr;     // byte folding of simple units
    // Indexed by a text byte: how far the text may move on when it lies
    // under the pattern's last byte; 0 where a match may end.
    uint8_t skip[256] = {};

    void build(std::string_view folded, bool latin1);
    const char* search(const char* text, std::size_t n) const;
    bool matchesAt(const unsigned char* t, std::size_t start, std::size_t n) const;
  };

  Form utf8_;
  Form latin1_;
  bool hasLatin1_ = false;  // the Latin-1 form differs from the UTF-8 one
  SearchScope scope_ = kGroupScope;
};

// The reader's one pattern, kept between searches.
SearchPattern& searchPattern();

}  // namespace tavik
