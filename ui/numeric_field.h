#ifndef TAVIK_UI_NUMERIC_FIELD_H_
#define TAVIK_UI_NUMERIC_FIELD_H_

#include <cstdint>
#include <string>

#include "ui/edit_field.h"

namespace tavik {

// An edit field for a 16-bit number in minimum .. maximum: capacity 6,
// digits and a leading "-". Each keystroke must leave a text that can
// still become a number in the range (so "0" and "1000" are refused in
// 1..999, and "-" only when the minimum is negative); the committed text
// must be such a number.
class NumericField : public EditField {
 public:
  NumericField(int16_t* variable, int minimum, int maximum, std::string name);

  // Digits; "-" only at position 0.
  int filter(int character) override;
  bool validate(const std::string& text) override;
  int confirm(const std::string& text) override;
  // The variable formatted with "%d".
  void reload() override;
  int store() override;
  // The digits of the larger of maximum and -minimum, plus 1, plus 1 more
  // for a negative minimum.
  int minWidth() override;
  int maxWidth() override { return minWidth(); }

  int16_t* number;
  const int minimum;
  const int maximum;
};

}  // namespace tavik

#endif  // TAVIK_UI_NUMERIC_FIELD_H_
