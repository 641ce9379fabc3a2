#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace tavik {

class File;
struct IndexEntry;

// Finds the boundary line at the end of a message's last bytes: its offset
// in text, or -1 (a group's or a mail file's endSeparator).
using EndTest = std::function<int32_t(std::string_view text)>;

// The copy loop of mail files. Copies the bytes of in from its position
// `from` up to `end` to the end of out, except a boundary line that the end
// test finds at the end (the source's separator or the next
// message's first line, which belong to no message). Every line that
// begins with startOfHeader is written with ">" before it, except the first
// line when keepFirstLine is set (a message's own "From " line), so that
// nothing this program writes can be split there; the header distances of
// *positions (from `from`, when given) that lie after a quoted line move
// with it. Then the separator line of four Ctrl-A characters.
// The number of bytes written, or -1 on a read or write error.
int64_t copyMailText(File& in, int64_t from, int64_t end, File& out, const EndTest& endTest,
                     std::string_view startOfHeader, bool keepFirstLine, IndexEntry* positions);

}  // namespace tavik
