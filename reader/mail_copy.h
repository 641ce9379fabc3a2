#pragma once

#include <cstdint>
#include <string_view>

namespace tavik {

class File;
class NewsGroup;
struct IndexEntry;

// The copy loop of mail files. Copies the bytes of in from its position
// `from` up to `end` to the end of out, except a boundary line that the end
// test of endTest finds at the end (the source's separator or the next
// message's first line, which belong to no message). Every line that
// begins with startOfHeader is written with ">" before it, except the first
// line when keepFirstLine is set (a message's own "From " line), so that
// nothing this program writes can be split there; the header distances of
// *positions (from `from`, when given) that lie after a quoted line move
// with it. Then the separator line of four Ctrl-A characters.
// The number of bytes written, or -1 on a read or write error.
int64_t copyMailText(File& in, int64_t from, int64_t end, File& out, const NewsGroup& endTest,
                     std::string_view startOfHeader, bool keepFirstLine, IndexEntry* positions);

}  // namespace tavik
