// The skip-table search: folding, borders, the fast loop against a plain
// search.

#include "reader/search_pattern.h"

#include "common/unicode_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace tavik {
namespace {

struct Case {
  const char* name;
  std::string pattern;
  std::string text;
  long expected;  // offset of the match, -1 for none
};

long find(const SearchPattern& pattern, const std::string& text) {
  const char* hit = pattern.search(text.data(), text.size());
  return hit == nullptr ? -1 : hit - text.data();
}

TEST(SearchPatternTest, Cases) {
  const Case cases[] = {
      {"middle", "abc", "xxabcxx", 2},
      {"at start", "abc", "abcxxxx", 0},
      {"at end", "abc", "xxxxabc", 4},
      {"whole text", "abc", "abc", 0},
      {"text shorter than pattern", "abcd", "abc", -1},
      {"empty text", "a", "", -1},
      {"empty pattern", "", "anything", -1},
      {"text in capitals", "hello", "say HELLO", 4},
      {"mixed case text", "hello", "say hElLo", 4},
      {"pattern typed in capitals", "HeLLo", "say hello", 4},
      {"bit 7 set is no ASCII letter", "a", "x\xC1y", -1},
      {"bit 7 lower case", "a", "x\xE1y", -1},
      {"bit 7 in a word", "mail", "e-M\xC1IL", -1},
      {"only letters fold", "@", "`{", -1},
      {"bracket is not brace", "[x]", "{x}", -1},
      {"bit 7 non-letter", "@", "x\xC0", -1},
      {"UTF-8 capitals", "café", "un CAFÉ", 3},
      {"UTF-8 pattern in capitals", "CAFÉ", "un café", 3},
      {"accent is no other letter", "cafe", "café", -1},
      {"accented is not plain", "café", "cafe", -1},
      {"Latin-1 text", "café", "un caf\xC9!", 3},
      {"Latin-1 lower case", "CAFÉ", "caf\xE9", 0},
      {"Latin-1 byte typed in the pattern", "caf\xE9", "CAFÉ", 0},
      {"Greek", "σοφία", "Η ΣΟΦΊΑ", 3},
      {"final sigma", "σοφος", "ΣΟΦΟΣ σοφος", 0},
      {"Cyrillic", "ПРИВЕТ", "всем привет", 9},
      {"CJK", "日本", "いま日本語", 6},
      {"half a character is none", "\xA9", "café", -1},
      {"Latin-1 capital before UTF-8", "é", "\xC3\xC9\xC3\xA9", 1},
      {"Latin-1 form never inside UTF-8", "\xE9", "\xE9\x80\x80 caf\xE9", 7},
      {"leftmost of two", "ab", "xabab", 1},
      {"repeated characters", "aaa", "aabaaa", 3},
      {"overlapping prefix", "abab", "abaabab", 3},
      {"almost matches", "abcd", "abcabcabce", -1},
      {"NUL inside the text", "b", std::string("a\0b", 3), 2},
      {"blank in pattern", "a b", "aa a b", 3},
      {"last character repeats", "xyy", "yyyxyyx", 3},
  };
  for (const Case& c : cases) {
    SearchPattern pattern;
    pattern.compilePat(c.pattern);
    EXPECT_EQ(find(pattern, c.text), c.expected) << c.name;
  }
}

TEST(SearchPatternTest, KeepsAtMostSixtyFoldedCharacters) {
  SearchPattern pattern;
  pattern.compilePat(std::string(50, 'x') + "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(pattern.length(), 60);
  EXPECT_EQ(pattern.pattern(), std::string(50, 'x') + "abcdefghij");
  EXPECT_EQ(find(pattern, "." + std::string(50, 'x') + "abcdefghij"), 1);
  // Characters, not bytes: 60 of "É" are 120 bytes.
  std::string wide;
  for (int i = 0; i < 70; ++i) wide += "É";
  pattern.compilePat(wide);
  EXPECT_EQ(pattern.length(), 120);
  EXPECT_EQ(pattern.pattern().substr(0, 2), "é");

  pattern.compilePat("");
  EXPECT_TRUE(pattern.empty());
}

// The pattern is compiled again for each search: an old table must not
// leave skips of characters no longer in it.
TEST(SearchPatternTest, RecompilingReplacesTheTable) {
  SearchPattern pattern;
  pattern.compilePat("zq");
  pattern.compilePat("ab");
  EXPECT_EQ(find(pattern, "zqzqzqzqzqzqzqab"), 14);
}

// Bytes as Latin-1 letters, folded: the alphabets below hold no UTF-8
// sequence, so only the Latin-1 form of a pattern can match them.
char latin1Folded(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  if (u >= 'A' && u <= 'Z') return static_cast<char>(u + 32);
  if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return static_cast<char>(u + 32);
  return c;
}

long naiveFind(const std::string& pattern, const std::string& text) {
  if (pattern.empty() || text.size() < pattern.size()) return -1;
  for (std::size_t i = 0; i + pattern.size() <= text.size(); ++i) {
    std::size_t j = 0;
    while (j < pattern.size() && latin1Folded(text[i + j]) == latin1Folded(pattern[j])) ++j;
    if (j == pattern.size()) return static_cast<long>(i);
  }
  return -1;
}

// Small alphabets give many near misses; long texts run the three-skip loop
// for most of their length and the one-step loop near the end.
TEST(SearchPatternTest, AgreesWithAPlainSearchOnRandomTexts) {
  std::mt19937 random(7);
  const std::string alphabets[] = {"ab", "abAB", "abc\xC1\xE2 ", "etaoin shrdlu", "xyzXYZ@`[{"};
  for (int round = 0; round < 4000; ++round) {
    const std::string& alphabet = alphabets[round % 5];
    auto pick = [&] { return alphabet[random() % alphabet.size()]; };
    std::string pattern(1 + random() % 12, ' ');
    for (char& c : pattern) c = pick();
    std::size_t length = round % 3 == 0 ? random() % 40 : random() % 3000;
    std::string text(length, ' ');
    for (char& c : text) c = pick();
    if (round % 4 == 0 && length >= pattern.size()) {
      // Plant it near the end, where the loops hand over.
      std::size_t at = length - pattern.size() - random() % std::min<std::size_t>(length - pattern.size() + 1, 60);
      text.replace(at, pattern.size(), pattern);
    }
    SearchPattern compiled;
    compiled.compilePat(pattern);
    ASSERT_EQ(find(compiled, text), naiveFind(pattern, text)) << "round " << round << " pattern " << pattern;
  }
}

// The UTF-8 form against folding the whole text: letters of one and two
// bytes in both cases, and a three-byte sign.
TEST(SearchPatternTest, Utf8FormAgreesWithFoldingTheText) {
  std::mt19937 random(11);
  const std::string tokens[] = {"a", "A", "é", "É", "€", "x", "ß", " "};
  auto make = [&](std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += tokens[random() % 8];
    return text;
  };
  for (int round = 0; round < 3000; ++round) {
    const std::string pattern = make(1 + random() % 6);
    std::string text = make(round % 3 == 0 ? random() % 20 : random() % 1500);
    if (round % 4 == 0) text += pattern + make(random() % 30);
    SearchPattern compiled;
    compiled.compilePat(pattern);
    const std::size_t expected = foldText(text).find(foldText(pattern));
    const char* hit = compiled.searchShown(text.data(), text.size());
    ASSERT_EQ(hit == nullptr ? std::string::npos : static_cast<std::size_t>(hit - text.data()), expected)
        << "round " << round << " pattern " << pattern;
  }
}

}  // namespace
}  // namespace tavik
