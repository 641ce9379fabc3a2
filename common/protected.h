#pragma once

// Registered objects: every Protected object links itself into one of two
// process-wide registries (stack or heap) for its whole life, so that a
// destroyed, overwritten or byte-copied object is caught when it is destroyed
// and every live object can be listed in a dump. Single-threaded.

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace tavik {

// Where dumps and diagnostic text go.
class DiagnosticStream {
 public:
  virtual ~DiagnosticStream();

  virtual void write(std::string_view text) = 0;

  // Ends the stream (closes its file). dumpAll calls it on every stream except
  // standardError(); the object itself stays owned by whoever made it.
  virtual void close();

  // printf-style output; any length (long results are not cut).
  void format(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// Standard error, written with write(2) and no buffering, so the text is out
// before an immediate _exit. close() does nothing.
DiagnosticStream& standardError();

// Collects everything written, for tests and for callers that want the dump
// as text. close() sets closed().
class StringDiagnosticStream : public DiagnosticStream {
 public:
  void write(std::string_view text) override { text_.append(text); }
  void close() override { closed_ = true; }

  const std::string& text() const { return text_; }
  bool closed() const { return closed_; }
  void clear() { text_.clear(); }

 private:
  std::string text_;
  bool closed_ = false;
};

// The log stream receives the second copy of an assertion report. When none is
// set, logStream() is standard error (the command-line programs); the reader
// sets its "tavik.log" stream at start. The stream is not owned; the first
// dumpAll to it closes it and the log stream is none again.
void setLogStream(DiagnosticStream* stream);
DiagnosticStream& logStream();

class Protected {
 public:
  Protected();
  // A copy is a new object with its own registry entry; nothing of the
  // registration is copied.
  Protected(const Protected& other);
  // Assignment keeps this object's own registration.
  Protected& operator=(const Protected& other);
  // Checks the object before unlinking it: assertFailure "Invalid object"
  // (PROTECT 40) when self is wrong, "Item not on heap" (PROTECT 49) or "Item
  // not on stack" (PROTECT 77) when it is missing from its registry.
  virtual ~Protected();

  // "Protected@%p from %s\n" with "heap" or "stack".
  virtual void print(DiagnosticStream& stream) const;

  // False for a destroyed object and for a byte copy at another address.
  bool isValid() const;
  // True when the object lies in the block most recently returned by the
  // allocation operators below (a heap object, or a member of one).
  bool onHeap() const { return onHeap_ != 0; }

  // The allocation operators record the block they return, so the
  // constructor can tell heap objects from the others.
  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void* operator new[](std::size_t size);
  static void* operator new[](std::size_t size, const std::nothrow_t&) noexcept;
  static void* operator new(std::size_t, void* where) noexcept { return where; }
  static void operator delete(void* block) noexcept;
  static void operator delete(void* block, const std::nothrow_t&) noexcept;
  static void operator delete[](void* block) noexcept;
  static void operator delete[](void* block, const std::nothrow_t&) noexcept;
  static void operator delete(void*, void*) noexcept {}

 private:
  friend void dumpRegistry(DiagnosticStream&, bool);
  void enter();

  Protected* self_;
  Protected* next_;
  int16_t onHeap_;
};

// A Protected with a name text.
class Named : public Protected {
 public:
  explicit Named(std::string name = std::string()) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }

  // "%s@%p\n" (name, address).
  void print(DiagnosticStream& stream) const override;

 private:
  std::string name_;
};

// Writes "\nStack :-\n" (dumpStack) or "\nHeap :-\n" (dumpHeap), then one
// print per registered object, newest first, or "Invalid object @%p\n" for an
// entry whose self is wrong. Without a stream they write to logStream().
void dumpStack(DiagnosticStream& stream);
void dumpStack();
void dumpHeap(DiagnosticStream& stream);
void dumpHeap();
// Both dumps, then closes the stream unless it is standardError(); when it was
// the log stream, the log stream becomes none.
void dumpAll(DiagnosticStream& stream);
void dumpAll();

}  // namespace tavik
