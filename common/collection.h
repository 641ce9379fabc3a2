#pragma once

// Pointer collections. A collection holds pointers to Protected objects and
// owns none of them unless its user says so (deleteAll destroys them all).
// Counts and capacities are 32-bit: at most 2147483647 items.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "common/protected.h"

namespace tavik {

class Collection {
 public:
  // Grows or allocates a pointer array: like std::realloc, null on failure
  // with the old block unchanged. The array is freed with std::free, so a
  // replacement must either fail or hand back a block from std::realloc.
  using ArrayAllocator = void* (*)(void* block, std::size_t bytes);

  Collection() = default;
  // Copies the pointer array (same capacity and count); on allocation failure
  // the copy is empty with failed() set.
  Collection(const Collection& other);
  Collection& operator=(const Collection& other);
  // Frees the array, not the items.
  virtual ~Collection();

  int32_t count() const { return count_; }
  int32_t capacity() const { return capacity_; }
  // Set for good once growing the array failed.
  bool failed() const { return failed_; }

  // The item at index, or nullptr outside 0 .. count()-1.
  Protected* at(int index) const;

  // Makes room for n more items. Room for one grows the array by five slots
  // at once, or by half its capacity once that is more; otherwise exactly
  // count()+n slots. On failure (or beyond 2147483647 slots) sets failed()
  // and returns false, leaving the collection unchanged.
  bool reserve(int n);

  // Return the item, or nullptr when no room could be made.
  Protected* append(Protected* item);
  Protected* prepend(Protected* item);
  // An index below 0 or above count() means count(). Returns the index used,
  // -1 on failure.
  int insertAt(Protected* item, int index);
  // Inserts before the first item that compares greater than the new one, so
  // equal items stay in insertion order. Returns the index, -1 on failure.
  int insertSorted(Protected* item);

  // First index holding exactly this pointer, or -1.
  int indexOf(const Protected* item) const;
  // Removes the first occurrence; false when the item is not held.
  bool remove(const Protected* item);
  // Removes and returns the first item; nullptr when empty.
  Protected* removeFirst();
  // Removes and destroys every item, last first. The items must come from
  // new; an invalid one is assertFailure "Invalid object" (COLLECT 371).
  void deleteAll();

  // Sorts by compare (not stable). compare must not change the collection.
  // Sorts do not nest: a sort started from inside a comparison is
  // assertFailure "sortedCollection == 0" (COLLECT 252).
  void sort();

  // Negative, zero or positive; the plain collection treats all items as equal.
  virtual int compare(const Protected* a, const Protected* b) const;

  // "%sCollection @%p%s[%d,%d]" (prefix, address, marker, count, capacity),
  // then the item addresses "%p" and ",%p", then a line feed.
  void print(DiagnosticStream& stream, std::string_view prefix = {},
             std::string_view marker = {}) const;

  // Test hook for allocation failure; nullptr restores std::realloc.
  // Returns the previous allocator.
  static ArrayAllocator setAllocator(ArrayAllocator allocator);

 private:
  void quickSort(int low, int high);

  Protected** items_ = nullptr;
  int32_t capacity_ = 0;
  int32_t count_ = 0;
  bool failed_ = false;
};

// A collection ordered by a comparison function that can be set at any time;
// with none set all items compare equal.
class LCollection : public Collection {
 public:
  using Comparison = int (*)(const Protected* a, const Protected* b);

  explicit LCollection(Comparison comparison = nullptr) : comparison_(comparison) {}

  void setComparison(Comparison comparison) { comparison_ = comparison; }
  Comparison comparison() const { return comparison_; }

  int compare(const Protected* a, const Protected* b) const override;

 private:
  Comparison comparison_;
};

// An LCollection of one element type: users name it, e.g.
//   using LCollectionBaseGroup = LCollectionOf<BaseGroup>;
// A typed comparison, when set, is used before an untyped one.
template <class T>
class LCollectionOf : public LCollection {
  static_assert(std::is_base_of_v<Protected, T>, "collections hold Protected objects");

 public:
  using TypedComparison = int (*)(const T* a, const T* b);

  LCollectionOf() = default;
  explicit LCollectionOf(TypedComparison comparison) : typed_(comparison) {}

  using LCollection::setComparison;
  void setComparison(TypedComparison comparison) { typed_ = comparison; }

  int compare(const Protected* a, const Protected* b) const override {
    if (typed_ != nullptr) return typed_(static_cast<const T*>(a), static_cast<const T*>(b));
    return LCollection::compare(a, b);
  }

  T* at(int index) const { return static_cast<T*>(Collection::at(index)); }
  T* append(T* item) { return static_cast<T*>(Collection::append(item)); }
  T* prepend(T* item) { return static_cast<T*>(Collection::prepend(item)); }
  T* removeFirst() { return static_cast<T*>(Collection::removeFirst()); }

 private:
  TypedComparison typed_ = nullptr;
};

// Walks a collection forwards or backwards. The collection must outlive the
// iterator; items added or removed meanwhile are seen by position.
class CollectionIterator {
 public:
  // With a start item, iteration continues after (backwards: before) its
  // first occurrence; a start item that is not held is ignored.
  explicit CollectionIterator(const Collection& collection, bool backwards = false,
                              const Protected* start = nullptr);

  // The next item, or nullptr. Forwards, the nullptr at the end also restarts
  // the iterator, so the next call returns the first item again. Backwards
  // stays at the front.
  Protected* next();

 private:
  const Collection& collection_;
  int32_t position_;
  bool backwards_;
};

template <class T>
class CollectionIteratorOf : public CollectionIterator {
 public:
  using CollectionIterator::CollectionIterator;
  T* next() { return static_cast<T*>(CollectionIterator::next()); }
};

}  // namespace tavik
