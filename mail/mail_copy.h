#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tavik {

class File;

// Finds the boundary line at the end of a message's last bytes: its offset
// in text, or -1 (a group's or a mail file's endSeparator).
using EndTest = std::function<int32_t(std::string_view text)>;

// The bytes of in from `from` up to `end`, without a boundary line that
// the end test finds at their end (the source's separator or the next
// message's first line, which belong to no message). False on a read
// error.
bool readMessageText(File& in, int64_t from, int64_t end, const EndTest& endTest, std::string* text);

// Copies length bytes of in from its position to out's position.
bool copyBytes(File& in, File& out, int64_t length);

}  // namespace tavik
