#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavik {

// A group's ".idx" text index, kept when SnewsCompat is set; one line per
// article in number order:
//   offset(8 digits) number(8) time(8) two blanks, the Subject line as
//   received (keyword included, no line end), CR LF.
// The offset occupies exactly the first 8 characters while offsets stay
// below 100,000,000; rewriting after expiry relies on that.
std::string snewsIndexLine(int64_t offset, uint32_t number, int64_t time,
                           std::string_view subjectLine);
// The same line appended to out (no allocation once out has room).
void appendSnewsIndexLine(std::string& out, int64_t offset, uint32_t number, int64_t time,
                          std::string_view subjectLine);

// Reads the leading "%ld %ld" (offset and number); false unless both read.
bool parseSnewsOffsetAndNumber(std::string_view line, long* offset, long* number);
// Reads the leading "%ld" (offset); false when there is none.
bool parseSnewsOffset(std::string_view line, long* offset);

// The line with its offset replaced: "%08ld" then the old line from its
// tenth character on (number, time, subject and line end unchanged).
std::string rewriteSnewsLine(std::string_view line, long newOffset);

}  // namespace tavik
