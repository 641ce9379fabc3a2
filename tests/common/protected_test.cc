/*
 * Checks the two registries that track live Protected objects, one for the stack and one for the
 * heap. Construction enters an object in the registry that fits its memory and destruction takes
 * it out, while the dumps print what is still registered, newest first for the stack. The
 * registries are shared by the whole process, so the tests look for the addresses of their own
 * objects. The death tests at the end damage or destroy objects wrongly and expect an assertion
 * failure.
 */
#include "common/protected.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/trace_frame.h"

namespace tavik {
namespace {

// Uses %p so that the text can be compared with the addresses in a dump.
std::string addressOf(const void* object) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", object);
  return text;
}

std::string stackDump() {
  StringDiagnosticStream stream;
  dumpStack(stream);
  return stream.text();
}

std::string heapDump() {
  StringDiagnosticStream stream;
  dumpHeap(stream);
  return stream.text();
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Has no Protected base, so creating one with new uses the global operator new and its member is
// not counted as a heap object.
struct Holder {
  Named member{"member"};
};

// Derives from Protected, so new goes through the class's own operator new, and the part inside
// the same block counts as being on the heap too.
class Owner : public Protected {
 public:
  Named part{"part"};
};

TEST(ProtectedTest, HeapObjectsAndTheirMembersGoToTheHeapRegistry) {
  Named local("local");
  Owner* owner = new Owner;
  Named* array = new Named[2];

  EXPECT_FALSE(local.onHeap());
  EXPECT_TRUE(owner->onHeap());
  EXPECT_TRUE(owner->part.onHeap());
  EXPECT_TRUE(array[0].onHeap());
  EXPECT_TRUE(array[1].onHeap());

  std::string stack = stackDump();
  std::string heap = heapDump();
  EXPECT_TRUE(contains(stack, "local@" + addressOf(&local) + "\n"));
  EXPECT_FALSE(contains(heap, "local@"));
  EXPECT_TRUE(contains(heap, "part@" + addressOf(&owner->part) + "\n"));
  // Owner does not override print(), so it appears under the base class's name with its kind of
  // memory.
  EXPECT_TRUE(contains(heap, "Protected@" + addressOf(owner) + " from heap\n"));

  // The text is taken before the delete because the pointer may not be used afterwards.
  std::string ownerAddress = addressOf(owner);
  delete[] array;
  delete owner;
  EXPECT_FALSE(contains(heapDump(), ownerAddress));
}

// The block is first given out by Protected's operator new and then by the global one. Any memory
// of the first allocation that outlived the delete would make the member look like a heap object.
TEST(ProtectedTest, MemberOfAPlainHeapObjectInAFreedBlockIsNotOnTheHeap) {
  // Equal sizes make it likely that the allocator returns the same block.
  static_assert(sizeof(Holder) == sizeof(Named));
  Named* gone = new Named("gone");
  void* address = gone;
  delete gone;
  // A same-sized block is usually handed out again at once.
  Holder* holder = new Holder;
  // With a different block the check below would pass without proving anything, so the test is
  // skipped.
  if (static_cast<void*>(holder) != address) {
    delete holder;
    GTEST_SKIP() << "the allocator did not reuse the block";
  }
  EXPECT_FALSE(holder->member.onHeap());
  delete holder;
}

// A copy needs a registration of its own and must not inherit the one in the source's bytes.
// Assignment takes over the name but leaves the target's registration alone.
TEST(ProtectedTest, CopyIsRegisteredAsItsOwnObject) {
  Named original("twin");
  {
    Named copy(original);
    EXPECT_TRUE(copy.isValid());
    EXPECT_TRUE(original.isValid());
    Named assigned("other");
    assigned = original;
    EXPECT_TRUE(assigned.isValid());
    EXPECT_EQ("twin", assigned.name());

    std::string stack = stackDump();
    EXPECT_TRUE(contains(stack, "twin@" + addressOf(&copy) + "\n"));
    EXPECT_TRUE(contains(stack, "twin@" + addressOf(&original) + "\n"));
    EXPECT_TRUE(contains(stack, "twin@" + addressOf(&assigned) + "\n"));
  }
  // Destroying the copies must leave the original linked and still reachable from the dump.
  EXPECT_TRUE(original.isValid());
  EXPECT_TRUE(contains(stackDump(), "twin@" + addressOf(&original) + "\n"));
}

TEST(ProtectedTest, PrintFormats) {
  Protected plain;
  Named named("alpha");
  // 70123 - 65536 = 4587, the line number in the expected text.
  TraceFrame frame("nextUnread", "tavik", 70000 + 123);  // keeps the low 16 bits
  StringDiagnosticStream stream;
  plain.print(stream);
  named.print(stream);
  frame.print(stream);
  EXPECT_EQ("Protected@" + addressOf(&plain) + " from stack\n" +
                "alpha@" + addressOf(&named) + "\n" +
                "Function nextUnread@" + addressOf(&frame) + " in file tavik at line 4587\n",
            stream.text());
}

// Filled while the nested frames are active and examined after they have gone, so it cannot be a
// local of either function.
std::string innermostDump;

void innerCommand() {
  TraceFrame trace("ArticleText::quote", "tavart", 30);
  innermostDump = stackDump();
}

void outerCommand() {
  TraceFrame trace("nextUnread", "tavik", 20);
  innerCommand();
}

TEST(ProtectedTest, StackDumpListsActiveFunctionsInnermostFirst) {
  TraceFrame trace("main", "tavik", 10);
  outerCommand();
  // The frames of the two finished functions were unlinked on exit.
  std::string after = stackDump();

  // Only the heading, ten characters long. Finding a frame at exactly that offset proves that
  // nothing is listed before it.
  std::string expected = "\nStack :-\n";
  std::size_t quote = innermostDump.find("Function ArticleText::quote@");
  std::size_t next = innermostDump.find("Function nextUnread@");
  std::size_t main = innermostDump.find("Function main@" + addressOf(&trace) + " in file tavik at line 10\n");
  ASSERT_EQ(expected.size(), quote) << innermostDump;
  EXPECT_LT(quote, next);
  EXPECT_LT(next, main);
  EXPECT_TRUE(contains(innermostDump, " in file tavart at line 30\n"));
  EXPECT_TRUE(contains(innermostDump, " in file tavik at line 20\n"));

  // A frame left behind by a finished function would push main away from the first place.
  EXPECT_EQ(expected.size(), after.find("Function main@")) << after;
  EXPECT_FALSE(contains(after, "nextUnread"));
}

// Copying raw bytes bypasses the constructors, so newer ends up with contents that belong to
// older's address and fails its validity check. It was created last, so the dump reports it first.
TEST(ProtectedTest, ByteCopiedObjectIsReportedInvalidInDumps) {
  Protected older;
  Protected newer;
  unsigned char saved[sizeof(Protected)];
  std::memcpy(saved, static_cast<void*>(&newer), sizeof saved);
  std::memcpy(static_cast<void*>(&newer), static_cast<const void*>(&older), sizeof saved);

  EXPECT_FALSE(newer.isValid());
  std::string dump = stackDump();
  // The bytes must be restored before newer goes out of scope, or its destructor would end the
  // test process with an assertion failure. The check above uses EXPECT, not ASSERT, so this line
  // is reached even when it fails.
  std::memcpy(static_cast<void*>(&newer), saved, sizeof saved);

  EXPECT_EQ(0u, dump.find("\nStack :-\nInvalid object @" + addressOf(&newer) + "\n")) << dump;
  EXPECT_TRUE(newer.isValid());
}

// dumpAll() without an argument writes to the log stream, closes it and returns logging to
// standard error. With a stream given, it closes that one and leaves the log setting as it was.
TEST(ProtectedTest, DumpAllClosesTheStreamAndEndsTheLogStream) {
  StringDiagnosticStream log;
  setLogStream(&log);
  EXPECT_EQ(&log, &logStream());
  Named marker("marker");
  dumpAll();
  EXPECT_TRUE(log.closed());
  EXPECT_TRUE(contains(log.text(), "\nStack :-\n"));
  EXPECT_TRUE(contains(log.text(), "\nHeap :-\n"));
  EXPECT_TRUE(contains(log.text(), "marker@"));
  EXPECT_EQ(&standardError(), &logStream());

  StringDiagnosticStream other;
  setLogStream(&log);
  dumpAll(other);
  EXPECT_TRUE(other.closed());
  EXPECT_EQ(&log, &logStream());
  // The log is a local object, so the global pointer to it must be dropped before the function
  // returns.
  setLogStream(nullptr);
}

// The result has 2002 characters and would come out short if format() cut its text to a smaller
// fixed buffer.
TEST(ProtectedTest, FormatWritesLongTextWhole) {
  std::string longName(2000, 'n');
  StringDiagnosticStream stream;
  stream.format("<%s>", longName.c_str());
  EXPECT_EQ("<" + longName + ">", stream.text());
}

using ProtectedDeathTest = ::testing::Test;

// The second call is on a dead object, which is the fault being caught. It is
// not made through the virtual table, which the sanitizer clears on
// destruction, and its type check is off for the same reason.
__attribute__((no_sanitize("vptr"))) void destroyTwice() {
  // Raw storage has no destructor call of its own, so the two explicit calls are the only ones,
  // and the memory stays readable between them.
  alignas(Protected) unsigned char storage[sizeof(Protected)];
  Protected* object = new (storage) Protected;
  object->~Protected();
  object->Protected::~Protected();
}

TEST(ProtectedDeathTest, DestroyingTwiceIsAnInvalidObject) {
  EXPECT_EXIT(destroyTwice(), ::testing::ExitedWithCode(1), "^Assertion failure: 'Invalid object' on line 40 in file 'PROTECT'\n");
}

// A destroyed object whose bytes are put back looks valid but is in no
// registry any more.
void destroyRevivedObject(bool heap) {
  // Protected's operator new makes the object register on the heap. With the global one it goes to
  // the stack registry, although its memory comes from the heap in both cases.
  void* block = heap ? Protected::operator new(sizeof(Protected)) : ::operator new(sizeof(Protected));
  Protected* object = new (block) Protected;
  Protected newer;  // so the revived object is not the head of the stack registry
  unsigned char saved[sizeof(Protected)];
  // Saved after construction, while the object is valid. The first destructor call unlinks the
  // object, the bytes then go back, and the second call passes the validity check but fails to
  // find the object in its registry.
  std::memcpy(saved, block, sizeof saved);
  object->~Protected();
  std::memcpy(block, saved, sizeof saved);
  object->~Protected();
}

// The missing object is reported under the registry it was expected in, so each kind of allocation
// has its own message.
TEST(ProtectedDeathTest, ObjectMissingFromItsRegistryIsReported) {
  EXPECT_EXIT(destroyRevivedObject(true), ::testing::ExitedWithCode(1),
              "^Assertion failure: 'Item not on heap' on line 49 in file 'PROTECT'\n");
  EXPECT_EXIT(destroyRevivedObject(false), ::testing::ExitedWithCode(1),
              "^Assertion failure: 'Item not on stack' on line 77 in file 'PROTECT'\n");
}

}  // namespace
}  // namespace tavik
