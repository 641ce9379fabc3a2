#ifndef TAVIK_UI_CHAR_SET_H_
#define TAVIK_UI_CHAR_SET_H_

#include <string>

namespace tavik {

// The characters an edit field takes, written as single characters and
// ranges "first-last" ("-0-9A-Z": a hyphen not between two characters is
// itself allowed). An empty set allows every character that is not a
// control character. With beyondAscii the set also takes every printable
// character beyond ASCII (typed as UTF-8).
class CharSet {
 public:
  explicit CharSet(std::string set = std::string(), bool beyondAscii = false);

  bool allows(int character) const;
  bool empty() const { return set_.empty(); }
  // Printable characters beyond ASCII are allowed: the empty set, or a set
  // made with beyondAscii.
  bool allowsBeyondAscii() const { return set_.empty() || beyondAscii_; }
  // The letters of the set are all upper (all lower) case; a range counts as
  // upper case when it reaches into "A"-"Z", as lower case when it reaches
  // into "a"-"z". False for a set without letters.
  bool allUpper() const { return upper_ && !lower_; }
  bool allLower() const { return lower_ && !upper_; }
  const std::string& text() const { return set_; }

 private:
  std::string set_;
  bool beyondAscii_ = false;
  bool upper_ = false;
  bool lower_ = false;
};

}  // namespace tavik

#endif  // TAVIK_UI_CHAR_SET_H_
