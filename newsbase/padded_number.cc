#include "newsbase/padded_number.h"

namespace tavik {

void appendPadded(std::string& out, int64_t value, int width) {
  char text[48];
  char* end = text + sizeof text;
  char* at = end;
  // Through the unsigned magnitude, so the most negative value has one too.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    *--at = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  const int sign = value < 0 ? 1 : 0;
  // Widths beyond the buffer are not used; they are kept to it.
  const int limit = static_cast<int>(sizeof text) - sign;
  if (width > limit) width = limit;
  while (end - at < width - sign) *--at = '0';
  if (sign != 0) *--at = '-';
  out.append(at, static_cast<std::size_t>(end - at));
}

}  // namespace tavik
