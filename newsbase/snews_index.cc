#include "newsbase/snews_index.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "newsbase/padded_number.h"

namespace tavik {
namespace {

// The numbers sit at the start of a line; 255 characters cover them. A
// copy on the stack, read with strtol as "%ld" reads (white space, sign,
// digits): these run once per article.
struct Leading {
  char text[256];
  explicit Leading(std::string_view line) {
    std::size_t n = line.size() < sizeof text - 1 ? line.size() : sizeof text - 1;
    std::memcpy(text, line.data(), n);
    text[n] = '\0';
  }
};

bool readLong(const char* from, const char** end, long* value) {
  char* stop = nullptr;
  // strtol leaves stop at from when it finds no digits, which tells a missing number from a zero.
  long read = std::strtol(from, &stop, 10);
  if (stop == from) return false;
  *value = read;
  *end = stop;
  return true;
}

bool parseWithStrtol(std::string_view line, long* offset, long* number) {
  Leading copy(line);
  const char* at = copy.text;
  long first = 0;
  long second = 0;
  if (!readLong(at, &at, &first) || !readLong(at, &at, &second)) return false;
  *offset = first;
  *number = second;
  return true;
}

// Leading digits as strtol reads them, for a run short enough that it
// cannot overflow; the position after them, or 0 when there are none or
// too many.
std::size_t plainDigits(std::string_view text, std::size_t at, long* value) {
  constexpr std::size_t kSafeDigits = 18;
  long read = 0;
  const std::size_t start = at;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    if (at - start == kSafeDigits) return 0;
    read = read * 10 + (text[at] - '0');
    ++at;
  }
  if (at == start) return 0;
  *value = read;
  return at;
}

}  // namespace

std::string snewsIndexLine(int64_t offset, uint32_t number, int64_t time,
                           std::string_view subjectLine) {
  std::string line;
  // Three eight-digit numbers, four blanks and CR LF make 30 characters; a ten-digit time makes
  // 32.
  line.reserve(32 + subjectLine.size());
  appendSnewsIndexLine(line, offset, number, time, subjectLine);
  return line;
}

void appendSnewsIndexLine(std::string& line, int64_t offset, uint32_t number, int64_t time,
                          std::string_view subjectLine) {
  appendPadded(line, offset, 8);
  line.push_back(' ');
  appendPadded(line, number, 8);
  line.push_back(' ');
  appendPadded(line, time, 8);
  line.append("  ");
  line.append(subjectLine);
  line.append("\r\n");
}

bool parseSnewsOffsetAndNumber(std::string_view line, long* offset, long* number) {
  // Lines as the programs write them ("00001234 00000056 ...") are read
  // here; anything else (blanks first, signs, long numbers) as "%ld %ld"
  // reads it, below. Two numbers per article: strtol would cost more than
  // the rest of the line.
  long first = 0;
  long second = 0;
  std::size_t at = plainDigits(line, 0, &first);
  if (at != 0 && at < line.size() && line[at] == ' ' && plainDigits(line, at + 1, &second) != 0) {
    *offset = first;
    *number = second;
    return true;
  }
  return parseWithStrtol(line, offset, number);
}

bool parseSnewsOffset(std::string_view line, long* offset) {
  Leading copy(line);
  const char* at = copy.text;
  return readLong(at, &at, offset);
}

std::string rewriteSnewsLine(std::string_view line, long newOffset) {
  char head[32];
  std::snprintf(head, sizeof head, "%08ld ", newOffset);
  std::string result = head;
  // Nine characters are the eight-digit offset and its blank: "00001234 00000007" with 500 becomes
  // "00000500 00000007". A shorter line yields only the new head.
  if (line.size() > 9) result.append(line.substr(9));
  return result;
}

}  // namespace tavik
