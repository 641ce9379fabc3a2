/*
 * Keeps two linked lists of live objects, one for those inside the latest recorded heap block and
 * one for the others, and writes them out as diagnostics. The allocation operators note the block
 * before the constructor runs; the constructor compares its own address with that block, picks a
 * list and puts itself at the head. The destructor checks the object and takes it out of the same
 * list. Lists, counts and the current log are process-wide and have no locking.
 */
#include "common/protected.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "common/fatal.h"

namespace tavik {

namespace {

class StandardErrorStream : public DiagnosticStream {
 public:
  void write(std::string_view text) override {
    while (!text.empty()) {
      // write may take only part of the text: if 4 of 10 bytes go out, the next round sends the
      // other 6. An interrupted call is repeated; another error drops the rest silently.
      ssize_t written = ::write(2, text.data(), text.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        return;
      }
      text.remove_prefix(static_cast<std::size_t>(written));
    }
  }
};

// Plain pointers and counts, constant-initialised, so objects built during
// static construction in any order find the registries ready.
constinit Protected* stackHead = nullptr;
constinit Protected* heapHead = nullptr;
constinit std::size_t stackSize = 0;
constinit std::size_t heapSize = 0;
constinit DiagnosticStream* currentLog = nullptr;

// Only the latest block is kept, so each successful allocation replaces the record of the one
// before.
constinit const void* lastBlock = nullptr;
constinit std::size_t lastBlockSize = 0;

void* recordBlock(void* block, std::size_t size) {
  // A nothrow allocation that fails leaves the earlier record as it was.
  if (block != nullptr) {
    lastBlock = block;
    lastBlockSize = size;
  }
  return block;
}

// A freed block is no longer one the allocator returned; forgetting it keeps
// a later object at a reused address from being taken for a heap object.
void forgetBlock(const void* block) {
  if (block == lastBlock) {
    lastBlock = nullptr;
    lastBlockSize = 0;
  }
}

bool inLastBlock(const void* address) {
  if (lastBlock == nullptr) return false;
  auto start = reinterpret_cast<std::uintptr_t>(lastBlock);
  auto here = reinterpret_cast<std::uintptr_t>(address);
  // The first test keeps the unsigned subtraction from wrapping. With start 1000 and size 48,
  // address 1047 is inside and 1048 is outside.
  return here >= start && here - start < lastBlockSize;
}

// Writes through volatile so the compiler keeps the stores a destructor makes
// to its own object: they are what lets a second destruction be detected.
template <class T>
void keepStore(T& field, T value) {
  *static_cast<volatile T*>(&field) = value;
}

// Reads the field from memory, where the compiler might otherwise reuse a value it had already
// seen stored there.
template <class T>
T freshLoad(const T& field) {
  return *static_cast<const volatile T*>(&field);
}

}  // namespace

DiagnosticStream::~DiagnosticStream() = default;

void DiagnosticStream::close() {}

void DiagnosticStream::format(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up args, so a second pass over the same arguments needs its own copy,
  // taken beforehand.
  va_copy(again, args);
  int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // The terminating null needs a byte too: 511 characters still fit the buffer, 512 take the
  // second pass. A negative length means a formatting error, and nothing is written.
  if (length >= 0 && static_cast<std::size_t>(length) < sizeof buffer) {
    write(std::string_view(buffer, static_cast<std::size_t>(length)));
  } else if (length >= 0) {
    // One extra byte makes room for the null that vsnprintf writes; the resize below removes it
    // again.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(length));
    write(text);
  }
  va_end(again);
}

DiagnosticStream& standardError() {
  // Never destroyed: assertions during static destruction still need it.
  static StandardErrorStream* stream = new StandardErrorStream;
  return *stream;
}

void setLogStream(DiagnosticStream* stream) { currentLog = stream; }

DiagnosticStream& logStream() { return currentLog != nullptr ? *currentLog : standardError(); }

Protected::Protected() { enter(); }

Protected::Protected(const Protected&) { enter(); }

Protected& Protected::operator=(const Protected&) { return *this; }

void Protected::enter() {
  self_ = this;
  // A Protected member or base inside a recorded block has an address within it and so also counts
  // as a heap object, not just one at the block's start.
  if (inLastBlock(this)) {
    onHeap_ = 1;
    next_ = heapHead;
    heapHead = this;
    ++heapSize;
  } else {
    onHeap_ = 0;
    next_ = stackHead;
    stackHead = this;
    ++stackSize;
  }
}

Protected::~Protected() {
  // Comes first because onHeap_ and next_ mean something only in an intact object; the list to
  // search is chosen from onHeap_.
  if (freshLoad(self_) != this) assertFailure("Invalid object", "PROTECT", 40);
  bool heap = freshLoad(onHeap_) != 0;
  Protected*& head = heap ? heapHead : stackHead;
  if (head == this) {
    head = next_;
  } else {
    // Bounded by the registry's size, so a corrupted chain cannot loop.
    Protected* previous = head;
    std::size_t steps = heap ? heapSize : stackSize;
    while (previous != nullptr && previous->next_ != this && steps-- > 0) previous = previous->next_;
    // The walk also ends on a null link or a used-up count, so the predecessor is confirmed before
    // its link is changed.
    if (previous == nullptr || previous->next_ != this) {
      if (heap) assertFailure("Item not on heap", "PROTECT", 49);
      assertFailure("Item not on stack", "PROTECT", 77);
    }
    previous->next_ = next_;
  }
  // The count must follow every unlink, since it also bounds the walks here and in dumpRegistry.
  --(heap ? heapSize : stackSize);
  // From here on isValid is false for this memory until something else is built in it.
  keepStore<Protected*>(self_, nullptr);
  keepStore<Protected*>(next_, nullptr);
}

bool Protected::isValid() const { return freshLoad(self_) == this; }

void Protected::print(DiagnosticStream& stream) const {
  stream.format("Protected@%p from %s\n", static_cast<const void*>(this), onHeap() ? "heap" : "stack");
}

void* Protected::operator new(std::size_t size) { return recordBlock(::operator new(size), size); }

void* Protected::operator new(std::size_t size, const std::nothrow_t& tag) noexcept {
  return recordBlock(::operator new(size, tag), size);
}

void* Protected::operator new[](std::size_t size) { return recordBlock(::operator new[](size), size); }

void* Protected::operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return recordBlock(::operator new[](size, tag), size);
}

void Protected::operator delete(void* block) noexcept {
  forgetBlock(block);
  ::operator delete(block);
}

void Protected::operator delete(void* block, const std::nothrow_t&) noexcept {
  forgetBlock(block);
  ::operator delete(block);
}

void Protected::operator delete[](void* block) noexcept {
  forgetBlock(block);
  ::operator delete[](block);
}

void Protected::operator delete[](void* block, const std::nothrow_t&) noexcept {
  forgetBlock(block);
  ::operator delete[](block);
}

void Named::print(DiagnosticStream& stream) const {
  stream.format("%s@%p\n", name_.c_str(), static_cast<const void*>(this));
}

void dumpRegistry(DiagnosticStream& stream, bool heap) {
  stream.write(heap ? "\nHeap :-\n" : "\nStack :-\n");
  // An invalid entry's link may be damaged too; the registry's size bounds
  // the walk so a damaged chain cannot make the dump endless.
  std::size_t steps = heap ? heapSize : stackSize;
  // The link is read after print returns, so a print override must leave its own entry registered.
  for (Protected* entry = heap ? heapHead : stackHead; entry != nullptr && steps > 0;
       entry = entry->next_, --steps) {
    if (entry->isValid()) {
      entry->print(stream);
    } else {
      stream.format("Invalid object @%p\n", static_cast<const void*>(entry));
    }
  }
}

void dumpStack(DiagnosticStream& stream) { dumpRegistry(stream, false); }
void dumpStack() { dumpStack(logStream()); }
void dumpHeap(DiagnosticStream& stream) { dumpRegistry(stream, true); }
void dumpHeap() { dumpHeap(logStream()); }

void dumpAll(DiagnosticStream& stream) {
  dumpStack(stream);
  dumpHeap(stream);
  if (&stream != &standardError()) stream.close();
  // Only the address is compared, after the close. Later calls of logStream then fall back to
  // standard error instead of the closed stream.
  if (&stream == currentLog) currentLog = nullptr;
}

void dumpAll() { dumpAll(logStream()); }

}  // namespace tavik
