#pragma once

#include <cstdint>
#include <string>

namespace tavik {

// Appends value in decimal as "%0*lld" writes it: at least width characters,
// zeros after a minus sign. The unbatcher writes three of these per copy;
// printf's format parsing cost more than the rest of the line.
void appendPadded(std::string& out, int64_t value, int width);

}  // namespace tavik
