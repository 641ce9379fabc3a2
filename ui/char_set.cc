/*
 * Reads a set such as "A-F-" from left to right, as ranges and single characters, once in the
 * constructor to note letter case and again in each allows call. Both loops must split the text
 * alike.
 */
#include "ui/char_set.h"

namespace tavik {

namespace {

bool reaches(unsigned char first, unsigned char last, unsigned char low, unsigned char high) {
  return first <= high && last >= low;
}

}  // namespace

CharSet::CharSet(std::string set, bool beyondAscii) : set_(std::move(set)), beyondAscii_(beyondAscii) {
  const std::string& s = set_;
  for (size_t i = 0; i < s.size();) {
    unsigned char first = s[i];
    unsigned char last = first;
    // A hyphen makes a range only with a character after it: "A-F-" is A to F, then a plain
    // hyphen.
    if (i + 2 < s.size() && s[i + 1] == '-') {
      last = s[i + 2];
      i += 3;
    } else {
      ++i;
    }
    // "A-z" sets both flags, so neither allUpper nor allLower holds.
    if (reaches(first, last, 'A', 'Z')) upper_ = true;
    if (reaches(first, last, 'a', 'z')) lower_ = true;
  }
}

bool CharSet::allows(int character) const {
  if (character < 0 || character > 255) return false;
  if (set_.empty()) return character >= 32 && character != 127;
  const std::string& s = set_;
  for (size_t i = 0; i < s.size();) {
    unsigned char first = s[i];
    if (i + 2 < s.size() && s[i + 1] == '-') {
      unsigned char last = s[i + 2];
      if (character >= first && character <= last) return true;
      i += 3;
    } else {
      if (character == first) return true;
      ++i;
    }
  }
  return false;
}

}  // namespace tavik
