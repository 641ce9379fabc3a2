#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavik {

// A number given in text by someone else (a server's reply, a file a user
// may edit): one or more ASCII digits and nothing else, no sign, no blanks,
// at most max. Anything else, a value past max included, is nothing: the
// caller never sees a value that overflowed or was clamped.
std::optional<uint64_t> parseDecimal(std::string_view text, uint64_t max);

}  // namespace tavik
