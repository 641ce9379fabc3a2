#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavik {

// The time a Date header value names, in seconds since 1 January 1970 UTC:
// "[Day,] DD Mon YYYY HH:MM[:SS] [zone]" with a numeric zone ("+0100"),
// UT, GMT, Z or a US zone name; two-digit years are 19xx from 50, else
// 20xx. Nothing for a value that does not read as a date.
std::optional<int64_t> parseMessageDate(std::string_view value);

}  // namespace tavik
