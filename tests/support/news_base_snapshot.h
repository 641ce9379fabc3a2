#pragma once

#include <map>
#include <string>

#include "tests/support/news_base.h"

namespace tavik::testing {

// Every file of the news base (BaseDir and below) and of NewsDir, by path
// relative to the installation, with filing times blanked out of
// history.snw and the SNEWS indexes: two runs on the same input must agree
// on everything else, byte for byte.
using NewsBaseSnapshot = std::map<std::string, std::string>;
NewsBaseSnapshot snapshotNewsBase(const NewsBase& base);

// Names each file that is missing, extra or different (with the first
// differing byte).
void expectSameNewsBase(const NewsBaseSnapshot& actual, const NewsBaseSnapshot& expected);

// The number in environment variable name, or fallback: fuzz/crash_loop.sh
// makes the kill loops run longer and with other seeds through it.
int environmentNumber(const char* name, int fallback);

}  // namespace tavik::testing
