#include "reader/list_model.h"

#include "common/unicode_text.h"

#include <cstdio>

namespace tavik {

ListModel::~ListModel() = default;

bool ListModel::select(int index) {
  if (index < 0 || index >= itemCount()) return false;
  selected_ = index;
  return true;
}

std::string formatListLine(int first, int second, std::string_view text) {
  // A zero count is blanked: its digit is the last column of its field.
  auto field = [](int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%4d", value);
    std::string text(buffer);
    if (value == 0) text.back() = ' ';
    return text;
  };
  std::string line = field(first);
  line += ' ';
  line += field(second);
  line += ' ';
  // 70 cells: a UTF-8 name or subject is never cut inside a character.
  line += cutToCells(text, 70);
  return line;
}

}  // namespace tavik
