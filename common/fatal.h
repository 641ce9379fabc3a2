#pragma once

// The two ways a program stops on an error: fatal for conditions it cannot
// continue from (normal exit processing runs, so settings are still saved),
// assertFailure for internal inconsistencies (report, then stop at once).

#include <string_view>

namespace tavik {

// Writes "%s\n" to standard error and ends with std::exit(1), unless a fatal
// handler is set: then the handler shows the message its own way. A handler
// should not return; if it does, fatal still exits with code 1. The abort hooks
// run before the message is written (or after the handler returns). A fatal
// reached again while one is under way (say from a destructor during exit)
// writes its message and ends with _exit(1).
[[noreturn]] void fatal(std::string_view message);

using FatalHandler = void (*)(std::string_view message);
// Returns the previous handler; nullptr restores the default.
FatalHandler setFatalHandler(FatalHandler handler);

// For a harness whose fatal handler leaves by unwinding instead of ending the
// process (the fuzzers and their regression test): the stop is over, so the
// next fatal is handled as a new one rather than as one reached during exit.
void abandonFatalStop();

// Runs the abort hooks, writes "Assertion failure: '%s' on line %u in file
// '%s'\n" and the stack and heap dumps to standard error, then the same line
// and dumpAll to the log stream (standard error again when none is set), then
// asks on standard error for "tavik.log" to be mailed to the support address,
// and ends with _exit(1): nothing is saved.
[[noreturn]] void assertFailure(const char* expression, const char* file, unsigned line);

// The address named in the mail request; default "root@localhost". Kept in a
// fixed buffer (at most 255 characters) so an assertion needs no allocation.
void setSupportAddress(std::string_view address);
const char* supportAddress();

// Hooks that give the terminal back before anything is written by
// assertFailure or fatal. A fixed number of slots (8); false when full.
// Each hook runs at most once per process.
bool addAbortHook(void (*hook)());

}  // namespace tavik

#define TAVIK_ASSERT(condition) \
  ((condition) ? static_cast<void>(0) : ::tavik::assertFailure(#condition, __FILE__, __LINE__))
