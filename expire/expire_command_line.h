#pragma once

#include <string>
#include <vector>

#include "expire/expire_run.h"

namespace tavik {

// tavexpir [-n] [-vv..] [<archive file>] <days> [<group> ...] [<days> <group> ...]
//
// The switches are positional: the first argument may be exactly "-n", the
// next may begin with "-v" (its length minus one is the verbose level).
// Days may be negative ("-1"), so the general switch parser cannot be used.

// Prints the usage text and ends the program with exit code 1.
[[noreturn]] void expireUsage();

// Reads the switches into run. Returns the arguments left after them.
std::vector<std::string> parseExpireSwitches(int argc, char** argv, ExpireRun& run);

// Assigns days to groups and "history", and notes the archive file, from the
// arguments left after the switches (run.groups must be set). Argument
// errors print the usage text; an unmatched group prints "Group %s not
// found"; when nothing at all is named, stops with "No groups to expire".
void assignDays(const std::vector<std::string>& arguments, ExpireRun& run);

// True when text is made only of minus signs and digits.
bool looksLikeDays(const std::string& text);

}  // namespace tavik
