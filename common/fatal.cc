/*
 * Ends the process on an error along two paths that share one table of abort hooks, while each
 * path has its own flag against being entered again. A first fatal leaves through std::exit, so
 * static destructors and atexit functions still run; an assertion writes its report and leaves
 * through _exit, which skips them. The hook table and the support address are fixed arrays filled
 * in beforehand, so stopping needs no allocation for them.
 */
#include "common/fatal.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/protected.h"
#include "common/visible_text.h"

namespace tavik {

namespace {

constexpr int kMaxAbortHooks = 8;
constexpr std::size_t kMaxAddress = 255;

using AbortHook = void (*)();
constinit AbortHook abortHooks[kMaxAbortHooks] = {};
constinit int abortHookCount = 0;
constinit bool abortHooksRan = false;

constinit FatalHandler fatalHandler = nullptr;
constinit volatile std::sig_atomic_t inFatal = 0;
constinit volatile std::sig_atomic_t inAssertion = 0;

constinit char address[kMaxAddress + 1] = "root@localhost";

void runAbortHooks() {
  if (abortHooksRan) return;
  // Set before the loop, so a hook that itself reaches fatal or assertFailure does not start the
  // hooks over.
  abortHooksRan = true;
  for (int i = 0; i < abortHookCount; ++i) abortHooks[i]();
}

void writeMessage(std::string_view message) {
  DiagnosticStream& err = standardError();
  // Messages quote input (group names, active lines, paths).
  err.write(visibleLines(message));
  err.write("\n");
}

}  // namespace

FatalHandler setFatalHandler(FatalHandler handler) {
  FatalHandler previous = fatalHandler;
  fatalHandler = handler;
  return previous;
}

// Only inFatal is cleared. abortHooksRan stays set, so a later fatal does not run the hooks a
// second time.
void abandonFatalStop() { inFatal = 0; }

void fatal(std::string_view message) {
  // std::exit must not be entered twice (a destructor run by exit processing
  // may itself stop the program).
  if (inFatal) {
    // The hooks have not run yet when it was the fatal handler that called fatal again.
    runAbortHooks();
    writeMessage(message);
    _exit(1);
  }
  inFatal = 1;
  if (fatalHandler != nullptr) {
    fatalHandler(message);
    runAbortHooks();
  } else {
    runAbortHooks();
    writeMessage(message);
  }
  std::exit(1);
}

void assertFailure(const char* expression, const char* file, unsigned line) {
  // The report itself prints every live object; one that trips another
  // assertion must not start the report again.
  if (inAssertion) _exit(1);
  inAssertion = 1;
  runAbortHooks();

  DiagnosticStream& err = standardError();
  char text[512];
  int length = std::snprintf(text, sizeof text, "Assertion failure: '%s' on line %u in file '%s'\n",
                             expression != nullptr ? expression : "",
                             line, file != nullptr ? file : "");
  // snprintf returns the length the whole text would have had, or a negative number on failure. A
  // text of 600 characters gives size 511, with the line feed put at index 510; a failure gives an
  // empty line.
  std::size_t size = length < 0 ? 0 : std::min<std::size_t>(length, sizeof text - 1);
  if (size == sizeof text - 1) text[size - 1] = '\n';  // cut short; still one line
  std::string_view assertion(text, size);

  err.write(assertion);
  dumpStack(err);
  dumpHeap(err);

  DiagnosticStream& log = logStream();
  log.write(assertion);
  dumpAll(log);
  err.format("Please mail the file 'tavik.log' to %s\n", address);
  err.write("and then delete it.\n");
  _exit(1);
}

void setSupportAddress(std::string_view text) {
  std::size_t length = std::min(text.size(), kMaxAddress);
  std::memcpy(address, text.data(), length);
  address[length] = '\0';
}

const char* supportAddress() { return address; }

bool addAbortHook(void (*hook)()) {
  if (hook == nullptr || abortHookCount == kMaxAbortHooks) return false;
  abortHooks[abortHookCount++] = hook;
  return true;
}

}  // namespace tavik
