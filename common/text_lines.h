#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavik {

// The lines of a text without their line ends (LF or CR LF); a last line
// without a line end counts, an empty text has no lines.
std::vector<std::string> splitLines(std::string_view text);

}  // namespace tavik
