/*
 * Keeps an ordered, growable array of pointers to Protected objects, with searching, sorting,
 * printing and iteration over it. Insertions get their room from reserve, which sets failed_ and
 * leaves the array as it was when memory or slots run out. The collection does not own its items:
 * removal and the destructor leave them alone, and only deleteAll destroys them. insertSorted and
 * sort take their order from the virtual compare, while lookups go by pointer identity.
 */
#include "common/collection.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/fatal.h"

namespace tavik {

namespace {

constexpr int32_t kMaxSlots = INT32_MAX;
// Single insertions grow by this many slots at once, or by half the
// capacity once that is more: a group of a million articles must not
// reallocate its array two hundred thousand times.
constexpr int32_t kGrowth = 5;

void* defaultAllocator(void* block, std::size_t bytes) { return std::realloc(block, bytes); }

constinit Collection::ArrayAllocator allocator = defaultAllocator;
constinit const Collection* sortedCollection = nullptr;

}  // namespace

// Arrays are released with std::free whatever allocator is set, so a replacement must return
// blocks that free accepts. It must also act as realloc does: a null block means a new allocation,
// and a failure returns null with the old block intact.
Collection::ArrayAllocator Collection::setAllocator(ArrayAllocator replacement) {
  ArrayAllocator previous = allocator;
  allocator = replacement != nullptr ? replacement : defaultAllocator;
  return previous;
}

// The assignment frees items_, so that member must already be null when this body runs.
Collection::Collection(const Collection& other) { *this = other; }

// Copies the pointers, not the objects, so after deleteAll on one collection the other holds
// dangling pointers. The new array is obtained before the old one is freed; if that fails, the
// target keeps its contents and only failed_ changes.
Collection& Collection::operator=(const Collection& other) {
  if (this == &other) return *this;
  Protected** copy = nullptr;
  if (other.capacity_ > 0) {
    std::size_t bytes = static_cast<std::size_t>(other.capacity_) * sizeof(Protected*);
    copy = static_cast<Protected**>(allocator(nullptr, bytes));
    if (copy == nullptr) {
      failed_ = true;
      return *this;
    }
    std::memcpy(copy, other.items_, static_cast<std::size_t>(other.count_) * sizeof(Protected*));
  }
  std::free(items_);
  items_ = copy;
  capacity_ = other.capacity_;
  count_ = other.count_;
  return *this;
}

Collection::~Collection() { std::free(items_); }

Protected* Collection::at(int index) const {
  if (index < 0 || index >= count_) return nullptr;
  return items_[index];
}

bool Collection::reserve(int n) {
  if (n <= 0 || capacity_ - count_ >= n) return true;
  const bool single = n == 1;
  // A single insertion gets here only when the array is full. From empty it grows to 5 slots, from
  // 10 to 15, from 100 to 150. Larger requests get exactly count_ + n.
  if (single) n = std::max(kGrowth, capacity_ / 2);
  // Added in 64 bits, since the sum can pass INT32_MAX.
  int64_t slots = static_cast<int64_t>(count_) + n;
  if (slots > kMaxSlots) {
    // Near the limit a single insertion still gets the last slots.
    if (single && count_ < kMaxSlots) {
      slots = kMaxSlots;
    } else {
      failed_ = true;
      return false;
    }
  }
  void* grown = allocator(items_, static_cast<std::size_t>(slots) * sizeof(Protected*));
  if (grown == nullptr) {
    failed_ = true;
    return false;
  }
  items_ = static_cast<Protected**>(grown);
  capacity_ = static_cast<int32_t>(slots);
  return true;
}

// A null result means failure only if item was not null, as null items can be stored.
Protected* Collection::append(Protected* item) {
  if (!reserve(1)) return nullptr;
  items_[count_++] = item;
  return item;
}

Protected* Collection::prepend(Protected* item) { return insertAt(item, 0) < 0 ? nullptr : item; }

int Collection::insertAt(Protected* item, int index) {
  if (!reserve(1)) return -1;
  // An index out of range, negative ones included, means the end. The caller learns the real
  // position from the result.
  if (index < 0 || index > count_) index = count_;
  std::memmove(items_ + index + 1, items_ + index,
               static_cast<std::size_t>(count_ - index) * sizeof(Protected*));
  items_[index] = item;
  ++count_;
  return index;
}

int Collection::insertSorted(Protected* item) {
  if (!reserve(1)) return -1;
  // Expects the items to be in order already. Passing over equal ones puts a new item behind them:
  // with keys 1, 3, 3, 5 another 3 goes to index 3.
  int index = 0;
  while (index < count_ && compare(item, items_[index]) >= 0) ++index;
  return insertAt(item, index);
}

int Collection::indexOf(const Protected* item) const {
  for (int i = 0; i < count_; ++i) {
    if (items_[i] == item) return i;
  }
  return -1;
}

// Takes out the first occurrence only and does not delete the object; a duplicate further on
// stays.
bool Collection::remove(const Protected* item) {
  int index = indexOf(item);
  if (index < 0) return false;
  std::memmove(items_ + index, items_ + index + 1,
               static_cast<std::size_t>(count_ - index - 1) * sizeof(Protected*));
  --count_;
  return true;
}

Protected* Collection::removeFirst() {
  if (count_ == 0) return nullptr;
  Protected* first = items_[0];
  remove(first);
  return first;
}

void Collection::deleteAll() {
  // count_ is read afresh each time, so destructors may remove other items too. The array itself
  // is kept for reuse.
  while (count_ > 0) {
    // Out of the collection before its destructor runs, which may look for
    // it here to remove itself.
    Protected* item = items_[--count_];
    if (item == nullptr) continue;
    if (!item->isValid()) assertFailure("Invalid object", "COLLECT", 371);
    delete item;
  }
}

int Collection::compare(const Protected*, const Protected*) const { return 0; }

void Collection::sort() {
  if (count_ == 0) return;
  // The marker is shared by all collections, so a comparison must not start another sort, not even
  // of a different collection.
  if (sortedCollection != nullptr) assertFailure("sortedCollection == 0", "COLLECT", 252);
  sortedCollection = this;
  // The order of equal items is not kept: three equal items a, b, c come out as b, a, c, because
  // the pivot is moved to the front.
  quickSort(0, count_ - 1);
  sortedCollection = nullptr;
}

// Three-way partitioning: every index stays inside low..high whatever the
// comparison answers, and runs of equal items (all of them, with no
// comparison set) take linear time. Recursing into the smaller part keeps
// the depth logarithmic.
void Collection::quickSort(int low, int high) {
  while (low < high) {
    int middle = low + (high - low) / 2;
    // These three steps put the median of the first, middle and last item in the middle; it then
    // moves to low as the pivot. 5, 1, 3 becomes 1, 3, 5 and then 3, 1, 5.
    if (compare(items_[middle], items_[low]) < 0) std::swap(items_[middle], items_[low]);
    if (compare(items_[high], items_[low]) < 0) std::swap(items_[high], items_[low]);
    if (compare(items_[high], items_[middle]) < 0) std::swap(items_[high], items_[middle]);
    std::swap(items_[low], items_[middle]);
    Protected* pivot = items_[low];
    int less = low;
    int i = low + 1;
    int greater = high;
    // Items from low to less - 1 are below the pivot, less to i - 1 equal it, i to greater are not
    // yet examined, and those after greater are above it.
    while (i <= greater) {
      int order = compare(items_[i], pivot);
      if (order < 0) {
        std::swap(items_[less++], items_[i++]);
      } else if (order > 0) {
        // i stays put, because the item swapped in from the back has not been compared yet.
        std::swap(items_[i], items_[greater--]);
      } else {
        ++i;
      }
    }
    // Items less to greater equal the pivot and are in their final place. There is at least one,
    // so the remaining range shrinks with every pass.
    if (less - low < high - greater) {
      quickSort(low, less - 1);
      low = greater + 1;
    } else {
      quickSort(greater + 1, high);
      high = less - 1;
    }
  }
}

void Collection::print(DiagnosticStream& stream, std::string_view prefix,
                       std::string_view marker) const {
  // The views need not end in a null character, hence the explicit lengths. Count and capacity are
  // followed on the same line by the item addresses.
  stream.format("%.*sCollection @%p%.*s[%d,%d]", static_cast<int>(prefix.size()), prefix.data(),
                static_cast<const void*>(this), static_cast<int>(marker.size()), marker.data(),
                count_, capacity_);
  for (int i = 0; i < count_; ++i) {
    stream.format(i == 0 ? "%p" : ",%p", static_cast<const void*>(items_[i]));
  }
  stream.write("\n");
}

int LCollection::compare(const Protected* a, const Protected* b) const {
  return comparison_ != nullptr ? comparison_(a, b) : 0;
}

// Iteration goes on from the neighbour of start, which is not returned itself. If start is null or
// not found, it begins at the first item, or at the last when going backwards.
CollectionIterator::CollectionIterator(const Collection& collection, bool backwards,
                                       const Protected* start)
    : collection_(collection),
      position_(start != nullptr ? collection.indexOf(start) : -1),
      backwards_(backwards) {}

Protected* CollectionIterator::next() {
  int32_t count = collection_.count();
  if (count == 0) return nullptr;
  if (!backwards_) {
    if (position_ + 1 < count) return collection_.at(++position_);
    // Going forwards, the call after the end starts over at the first item; going backwards, next
    // keeps returning null.
    position_ = -1;
    return nullptr;
  }
  // position_ is the index last returned. Removing that item during a forward walk skips its
  // successor, while a backward walk still reaches all the items before it.
  if (position_ < 0 || position_ > count) position_ = count;
  if (position_ == 0) return nullptr;
  return collection_.at(--position_);
}

}  // namespace tavik
