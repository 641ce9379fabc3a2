#pragma once

#include <map>
#include <string>

#include "tests/link/scripted_server.h"

namespace tavik::testing {

// Article n of group as a server sends it (CR LF, one dot-stuffed line),
// Message-ID <n<n>@example.org> in misc.test, <c<n>@...> in comp.test.
std::string servedArticle(long n, const std::string& group = "misc.test");
// The same as tavlink stores it: LF line ends, dot-stuffing undone.
std::string storedArticle(long n, const std::string& group = "misc.test");

// A news server holding articles 1 to 3 of misc.test and of comp.test,
// whose answer to each command named in answers is the one given there; an
// answer to "ARTICLE n" is misc.test's, comp.test keeps its own.
ScriptedServer::Script newsScript(std::map<std::string, ScriptedServer::Answer> answers = {});

// A test-only pace (TAVIK_READ_PACE) for servers that stall or trickle: no
// byte for 300 ms, or an article under 10 KB a second once 200 ms passed
// since its first byte, is too slow.
extern const char* const kQuickPace;

}  // namespace tavik::testing
