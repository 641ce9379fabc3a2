#pragma once

#include <string>
#include <string_view>

namespace tavik {

// Text taken from input (an article, a batch line, a file name, an argument)
// made safe to print on a terminal: a control character could otherwise
// start an escape sequence that reprograms it. Every C0 control and DEL is
// shown as "\xNN" (lower-case hex), tab excepted; so are the C1 controls,
// whether as raw bytes 0x80..0x9f outside a UTF-8 sequence or encoded in
// UTF-8 (U+0080..U+009F, both bytes escaped). Other bytes, UTF-8 and
// Latin-1 letters included, pass unchanged.
std::string visibleText(std::string_view text);

// The same, but line feeds are kept, and a carriage return directly before
// a line feed as well: for messages of several lines.
std::string visibleLines(std::string_view text);

}  // namespace tavik
