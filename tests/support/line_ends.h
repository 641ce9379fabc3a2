#pragma once

#include <string>
#include <string_view>

namespace tavik::testing {

// text with every LF turned into CR LF, as a server or a DOS program
// writes it.
inline std::string crlf(std::string_view text) {
  std::string converted;
  converted.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') converted += '\r';
    converted += c;
  }
  return converted;
}

}  // namespace tavik::testing
