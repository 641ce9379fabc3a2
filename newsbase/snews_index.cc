#include "newsbase/snews_index.h"

#include <cstdio>

namespace tavik {
namespace {

// The numbers sit at the start of a line; 255 characters cover them.
std::string leading(std::string_view line) { return std::string(line.substr(0, 255)); }

}  // namespace

std::string snewsIndexLine(int64_t offset, uint32_t number, int64_t time,
                           std::string_view subjectLine) {
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, "%08ld %08lu %08ld  ", static_cast<long>(offset),
                static_cast<unsigned long>(number), static_cast<long>(time));
  std::string line = numbers;
  line.append(subjectLine);
  line.append("\r\n");
  return line;
}

bool parseSnewsOffsetAndNumber(std::string_view line, long* offset, long* number) {
  return std::sscanf(leading(line).c_str(), "%ld %ld", offset, number) == 2;
}

bool parseSnewsOffset(std::string_view line, long* offset) {
  return std::sscanf(leading(line).c_str(), "%ld", offset) == 1;
}

std::string rewriteSnewsLine(std::string_view line, long newOffset) {
  char head[32];
  std::snprintf(head, sizeof head, "%08ld ", newOffset);
  std::string result = head;
  if (line.size() > 9) result.append(line.substr(9));
  return result;
}

}  // namespace tavik
