/*
 * Makes a child process fail inside EXPECT_EXIT in nearly every test here and compares its exit
 * code and standard error with a pattern. A test body sets up its hooks, handler, log stream or
 * trace frames first and fails last, because the failing call does not return. That setup is
 * global state, but it ends with the child and so cannot reach the next test. The support address
 * test is the exception: it runs in the test process itself.
 */
#include "common/fatal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/protected.h"
#include "common/trace_frame.h"

namespace tavik {
namespace {

using ::testing::ExitedWithCode;

// Addresses as glibc's %p writes them.
constexpr const char* kAt = "0x[0-9a-f]+";

// Both arguments go into the pattern unescaped, so they may hold expressions such as kAt.
// Non-empty lines must bring their own line ends.
std::string dumpPattern(const std::string& stackLines, const std::string& heapLines) {
  return "\nStack :-\n" + stackLines + "\nHeap :-\n" + heapLines;
}

// Its destructor leaves a trace that appears if the process ends through exit(), which destroys
// statics, and not through abort() or _exit().
struct Witness {
  ~Witness() { standardError().write("static destructor ran\n"); }
};

// The pattern accepts both orders of the two exit lines, so the test depends on both being written
// and not on their sequence.
TEST(FatalDeathTest, WritesTheMessageAndExitsThroughExitProcessing) {
  EXPECT_EXIT(
      {
        std::atexit([] { standardError().write("atexit ran\n"); });
        static Witness witness;
        fatal("Cannot open active file");
      },
      ExitedWithCode(1), "^Cannot open active file\n(static destructor ran\natexit ran\n|atexit ran\nstatic destructor ran\n)$");
}

// With a handler set, the message is not also written plainly, and the hook runs after the
// handler. Without one, hooks come before the message, as the next test shows.
TEST(FatalDeathTest, HandlerShowsTheMessageAndFatalStillExits) {
  EXPECT_EXIT(
      {
        setFatalHandler([](std::string_view message) {
          standardError().write("box: ");
          standardError().write(message);
          standardError().write("\n");
        });
        addAbortHook([] { standardError().write("terminal restored\n"); });
        fatal("No memory");
      },
      ExitedWithCode(1), "^box: No memory\nterminal restored\n$");
}

// Hooks run in the order they were added, unlike atexit functions, which run in reverse.
TEST(FatalDeathTest, AbortHooksRunBeforeTheMessage) {
  EXPECT_EXIT(
      {
        addAbortHook([] { standardError().write("first\n"); });
        addAbortHook([] { standardError().write("second\n"); });
        fatal("stop");
      },
      ExitedWithCode(1), "^first\nsecond\nstop\n$");
}

// Calling exit() again from an atexit function is undefined in C++, so the nested fatal must end
// the process another way and still give code 1.
TEST(FatalDeathTest, FatalDuringExitProcessingEndsAtOnce) {
  EXPECT_EXIT(
      {
        std::atexit([] { fatal("second stop"); });
        fatal("first stop");
      },
      ExitedWithCode(1), "^first stop\nsecond stop\n$");
}

// A separate function, so that its frame is active above main's when the assertion fails and is
// listed first.
void failInsideCommand() {
  TraceFrame trace("nextUnread", "tavik", 120);
  assertFailure("count >= 0", "TAVGROUP", 77);
}

// No log stream is set here, so the copy meant for the log lands on standard error as well.
TEST(AssertFailureDeathTest, CommandLineReportGoesTwiceToStandardErrorThenTheMailRequest) {
  std::string line = "Assertion failure: 'count >= 0' on line 77 in file 'TAVGROUP'\n";
  std::string dump = dumpPattern(
      std::string("Function nextUnread@") + kAt + " in file tavik at line 120\n" +
          "Function main@" + kAt + " in file tavik at line 5\n",
      std::string("group@") + kAt + "\n");
  // The Named object is deliberately never deleted: it supplies the one entry in the heap section.
  EXPECT_EXIT(
      {
        TraceFrame trace("main", "tavik", 5);
        setSupportAddress("support@example.org");
        new Named("group");
        failInsideCommand();
      },
      ExitedWithCode(1),
      "^" + line + dump + line + dump +
          "Please mail the file 'tavik\\.log' to support@example\\.org\nand then delete it\\.\n$");
}

// Stands in for the reader's "tavik.log": marks its text so the test can tell
// the copy on standard error from the log's.
class MarkedLog : public DiagnosticStream {
 public:
  void write(std::string_view text) override {
    // The mark is added once per call, so the expected text also fixes how the report is divided
    // into writes.
    standardError().write("[log]");
    standardError().write(text);
  }
  void close() override { standardError().write("[closed]\n"); }
};

// No trace frame or Named object exists in this child, so both sections of the dump are empty.
TEST(AssertFailureDeathTest, ReaderReportGoesToTheLogWhichIsClosed) {
  EXPECT_EXIT(
      {
        static MarkedLog log;
        setLogStream(&log);
        addAbortHook([] { standardError().write("terminal restored\n"); });
        assertFailure("window != 0", "TAVIK", 9);
      },
      ExitedWithCode(1),
      "^terminal restored\nAssertion failure: 'window != 0' on line 9 in file 'TAVIK'\n"
      "\nStack :-\n\nHeap :-\n"
      "\\[log\\]Assertion failure: 'window != 0' on line 9 in file 'TAVIK'\n"
      "\\[log\\]\nStack :-\n\\[log\\]\nHeap :-\n\\[closed\\]\n"
      "Please mail the file 'tavik\\.log' to root@localhost\nand then delete it\\.\n$");
}

// Being a local object, it is in the stack registry, so the stack dump calls its print() and fails
// in the middle of the report.
class Tripwire : public Protected {
 public:
  void print(DiagnosticStream&) const override { assertFailure("nested", "TEST", 2); }
};

// Output stops right after the stack heading: the nested failure adds no message, heap section or
// mail request.
TEST(AssertFailureDeathTest, AssertionWhileReportingEndsWithoutLooping) {
  EXPECT_EXIT(
      {
        Tripwire tripwire;
        assertFailure("outer", "TEST", 1);
      },
      ExitedWithCode(1), "^Assertion failure: 'outer' on line 1 in file 'TEST'\n\nStack :-\n$");
}

TEST(AssertFailureDeathTest, AssertMacroNamesTheCondition) {
  int groups = 0;
  // The line number is left open so that edits above do not break the test.
  EXPECT_EXIT(TAVIK_ASSERT(groups > 0), ExitedWithCode(1),
              "^Assertion failure: 'groups > 0' on line [0-9]+ in file '.*fatal_test\\.cc'\n");
}

TEST(SupportAddressTest, LongAddressIsCut) {
  setSupportAddress(std::string(400, 'a'));
  EXPECT_EQ(std::string(255, 'a'), supportAddress());
  // The address is global to this process, and the reader report test expects this value without
  // setting it.
  setSupportAddress("root@localhost");
}

}  // namespace
}  // namespace tavik
