#include "ui/numeric_field.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace tavik {

namespace {

constexpr int kCapacity = 6;

int digitsOf(long value) {
  int n = 1;
  while (value >= 10) {
    value /= 10;
    ++n;
  }
  return n;
}

// The exact value of a complete number text, false for anything else.
bool parse(const std::string& text, long* value) {
  size_t at = (!text.empty() && text[0] == '-') ? 1 : 0;
  if (at == text.size()) return false;
  for (size_t i = at; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  // No leading zeros: "05" and "-0" are not how a number is written.
  if (text[at] == '0' && (text.size() - at > 1 || at == 1)) return false;
  *value = std::strtol(text.c_str(), nullptr, 10);
  return true;
}

}  // namespace

NumericField::NumericField(int16_t* variable, int minimum, int maximum, std::string name)
    : EditField(static_cast<char*>(nullptr), kCapacity, std::move(name), "-0-9"),
      number(variable),
      minimum(std::min(minimum, maximum)),
      maximum(std::max(minimum, maximum)) {
  reload();
  bounds.setWidth(minWidth());
}

int NumericField::minWidth() {
  int larger = std::max(maximum, -minimum);
  return digitsOf(std::max(larger, 0)) + 1 + (minimum < 0 ? 1 : 0);
}

int NumericField::filter(int c) {
  if (c >= '0' && c <= '9') return c;
  if (c == '-' && cursor() == 0) return c;
  return 0;
}

bool NumericField::validate(const std::string& text) {
  if (text.empty()) return true;  // on the way to a number
  bool negative = text[0] == '-';
  if (negative && text.size() == 1) return minimum < 0;
  long prefix;
  if (!parse(text, &prefix)) return false;
  // Some number in the range must start with these characters: the text
  // itself, or it followed by more digits up to the capacity.
  long magnitude = negative ? -prefix : prefix;
  if (magnitude == 0) return minimum <= 0 && maximum >= 0;
  long low = magnitude;
  long span = 1;
  for (int length = static_cast<int>(text.size()); length <= kCapacity; ++length) {
    long high = low + span - 1;
    long from = negative ? -high : low;
    long to = negative ? -low : high;
    if (from <= maximum && to >= minimum) return true;
    low *= 10;
    span *= 10;
  }
  return false;
}

int NumericField::confirm(const std::string& text) {
  long value;
  if (text.empty()) return (minimum <= 0 && maximum >= 0) ? 0 : 2;
  if (!parse(text, &value) || value < minimum || value > maximum) return 2;
  return 0;
}

void NumericField::reload() {
  if (number == nullptr) return;
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%d", *number);
  showText(buffer);
}

int NumericField::store() {
  long value = 0;
  if (!text().empty() && !parse(text(), &value)) return 0;
  if (value < minimum || value > maximum) return 0;
  if (number != nullptr) *number = static_cast<int16_t>(value);
  return 1;
}

}  // namespace tavik
