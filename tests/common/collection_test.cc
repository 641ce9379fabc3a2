/*
 * Tests a growable array of item pointers: its growth steps, insertion, removal, sorting,
 * iteration, printing, failed allocation and the destruction of its items. Tests on the
 * CollectionTest fixture get items from make() or fill(), which the fixture keeps alive, and
 * mostly compare the resulting order as one string built by names(). CollectionAllocationTest adds
 * an allocator that can be told to fail, installed for the length of one test. Tests that call
 * deleteAll() allocate their items with new instead, because that call destroys them and
 * fixture-owned items would be destroyed twice.
 */
#include "common/collection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace tavik {
namespace {

// An item with a name and an optional counter that its destructor increments. The counter is not
// owned and has to outlive the item.
class Item : public Named {
 public:
  explicit Item(std::string name, int* destroyed = nullptr) : Named(std::move(name)), destroyed_(destroyed) {}
  ~Item() override {
    if (destroyed_ != nullptr) ++*destroyed_;
  }

 private:
  int* destroyed_;
};

int byName(const Item* a, const Item* b) { return a->name().compare(b->name()); }

using LCollectionItem = LCollectionOf<Item>;

// Owns the items a test puts into collections.
class CollectionTest : public ::testing::Test {
 protected:
  // The vector holds pointers to separately allocated items, so an address returned earlier stays
  // valid when items_ grows. The items live until the fixture goes, after the test body's local
  // collections.
  Item* make(const std::string& name) {
    items_.push_back(std::make_unique<Item>(name));
    return items_.back().get();
  }

  // Makes one single-letter item per character, so a repeated letter gives two distinct items.
  // Index i of the result is the item appended i-th.
  std::vector<Item*> fill(Collection& collection, const std::string& names) {
    std::vector<Item*> made;
    for (char name : names) {
      made.push_back(make(std::string(1, name)));
      collection.append(made.back());
    }
    return made;
  }

  static std::string names(const Collection& collection) {
    std::string text;
    for (int i = 0; i < collection.count(); ++i) {
      // The collection hands out Protected pointers. The downcast holds only for items derived
      // from Named, so names() must not be used on a collection of plain Protected objects.
      text += static_cast<const Named*>(collection.at(i))->name();
    }
    return text;
  }

 private:
  std::vector<std::unique_ptr<Item>> items_;
};

TEST_F(CollectionTest, SingleAppendsGrowByFiveSlots) {
  Collection collection;
  std::vector<int32_t> capacities;
  for (int i = 0; i < 12; ++i) {
    collection.append(make("x"));
    capacities.push_back(collection.capacity());
  }
  // The sixth append finds five slots full and the eleventh finds ten full. Half of ten is still
  // five, so the growth by half does not show in these twelve appends.
  EXPECT_EQ((std::vector<int32_t>{5, 5, 5, 5, 5, 10, 10, 10, 10, 10, 15, 15}), capacities);
  EXPECT_EQ(12, collection.count());
}

TEST_F(CollectionTest, HoldsFarMoreThanSixteenBitsOfItems) {
  Collection collection;
  Item* item = make("x");
  // The same pointer is stored each time; a collection accepts duplicates, so one item is enough
  // to reach a large count.
  for (int i = 0; i < 100000; ++i) ASSERT_NE(collection.append(item), nullptr) << i;
  EXPECT_EQ(collection.count(), 100000);
  EXPECT_FALSE(collection.failed());
  // Single appends grow by half the capacity once that is past five slots.
  EXPECT_LT(collection.capacity(), 150001);
  EXPECT_EQ(collection.at(99999), item);
  CollectionIterator backwards(collection, true);
  int seen = 0;
  while (backwards.next() != nullptr) ++seen;
  EXPECT_EQ(seen, 100000);
}

TEST_F(CollectionTest, ReserveOfSeveralMakesExactRoom) {
  Collection collection;
  fill(collection, "ab");
  EXPECT_TRUE(collection.reserve(3));
  EXPECT_EQ(5, collection.capacity());
  // The argument counts further items, not total slots: 2 held + 3 fits the 5 slots already there,
  // while 2 + 7 gives exactly 9, not rounded up to a multiple of five.
  EXPECT_TRUE(collection.reserve(7));
  EXPECT_EQ(9, collection.capacity());
  EXPECT_EQ("ab", names(collection));
}

TEST_F(CollectionTest, InsertAtOutOfRangeAppends) {
  // An index equal to the count, here 3, appends just as 99 and -1 do. The result of insertAt() is
  // the index really used, not the one asked for.
  struct Case {
    int index;
    int used;
    const char* order;
  } cases[] = {{99, 3, "abcN"}, {-1, 3, "abcN"}, {3, 3, "abcN"}, {0, 0, "Nabc"}, {1, 1, "aNbc"}};
  for (const Case& c : cases) {
    Collection collection;
    fill(collection, "abc");
    EXPECT_EQ(c.used, collection.insertAt(make("N"), c.index)) << c.index;
    EXPECT_EQ(c.order, names(collection)) << c.index;
  }
}

TEST_F(CollectionTest, PrependPutsTheItemFirst) {
  Collection collection;
  fill(collection, "ab");
  Item* first = make("N");
  EXPECT_EQ(first, collection.prepend(first));
  EXPECT_EQ("Nab", names(collection));
}

TEST_F(CollectionTest, InsertSortedPutsEqualItemsAfterTheOldOnes) {
  LCollectionItem collection(byName);
  Item* a = make("A");
  Item* b = make("B");
  Item* c = make("C");
  Item* newB = make("B");
  // Inserted as B, C, A, the items end up as A, B, C. The second B compares equal to the one at
  // index 1, so it lands at 2. The checks compare addresses because the names cannot tell the two
  // apart.
  for (Item* item : {b, c, a}) collection.insertSorted(item);
  EXPECT_EQ(2, collection.insertSorted(newB));
  ASSERT_EQ(4, collection.count());
  EXPECT_EQ(a, collection.at(0));
  EXPECT_EQ(b, collection.at(1));
  EXPECT_EQ(newB, collection.at(2));
  EXPECT_EQ(c, collection.at(3));
}

TEST_F(CollectionTest, InsertSortedWithoutComparisonAppends) {
  LCollection collection;
  for (const char* name : {"c", "a", "b"}) collection.insertSorted(make(name));
  EXPECT_EQ("cab", names(collection));
}

TEST_F(CollectionTest, UntypedComparisonIsUsed) {
  // Comparing b with a instead of a with b reverses the order, so the result cannot be mistaken
  // for ascending order or plain appending, which would give "bac".
  LCollection collection([](const Protected* a, const Protected* b) {
    return static_cast<const Named*>(b)->name().compare(static_cast<const Named*>(a)->name());
  });
  for (const char* name : {"b", "a", "c"}) collection.insertSorted(make(name));
  EXPECT_EQ("cba", names(collection));
}

TEST_F(CollectionTest, RemovingAMissingItemChangesNothing) {
  Collection collection;
  fill(collection, "abc");
  // make("a") is another object with an equal name, so this shows that remove() matches by address
  // and not by name.
  EXPECT_FALSE(collection.remove(make("a")));
  EXPECT_EQ("abc", names(collection));
  EXPECT_EQ(3, collection.count());
}

TEST_F(CollectionTest, RemoveTakesTheFirstOccurrenceOnly) {
  Collection collection;
  std::vector<Item*> made = fill(collection, "abc");
  // The collection is now "abca" with the same item at both ends; removing it once leaves "bca".
  collection.append(made[0]);
  EXPECT_TRUE(collection.remove(made[0]));
  EXPECT_EQ("bca", names(collection));
  EXPECT_EQ(made[1], collection.removeFirst());
  EXPECT_EQ("ca", names(collection));
  EXPECT_EQ(1, collection.indexOf(made[0]));
}

TEST_F(CollectionTest, RemoveFirstOfEmptyIsNone) {
  Collection collection;
  EXPECT_EQ(nullptr, collection.removeFirst());
  EXPECT_EQ(nullptr, collection.at(0));
  EXPECT_EQ(nullptr, collection.at(-1));
}

TEST_F(CollectionTest, CopyHasItsOwnArray) {
  Collection original;
  fill(original, "abcdef");
  Collection copy(original);
  // The capacity is copied too, not trimmed to the count: six single appends leave ten slots.
  EXPECT_EQ(original.capacity(), copy.capacity());
  EXPECT_EQ("abcdef", names(copy));
  copy.removeFirst();
  copy.append(make("z"));
  EXPECT_EQ("abcdef", names(original));
  EXPECT_EQ("bcdefz", names(copy));
  // Assigning over a collection that already holds items replaces its contents instead of adding
  // to them.
  copy = original;
  EXPECT_EQ("abcdef", names(copy));
}

TEST_F(CollectionTest, PrintListsTheItems) {
  Collection collection;
  std::vector<Item*> made = fill(collection, "ab");
  StringDiagnosticStream stream;
  collection.print(stream, "L", "*");
  char expected[128];
  // The second argument of print() goes before the class name and the third after the address. The
  // brackets hold count and capacity, here 2 of 5. How %p looks depends on the platform, so the
  // expected text is formatted at run time.
  std::snprintf(expected, sizeof expected, "LCollection @%p*[2,5]%p,%p\n",
                static_cast<const void*>(&collection), static_cast<const void*>(made[0]),
                static_cast<const void*>(made[1]));
  EXPECT_EQ(expected, stream.text());
}

TEST_F(CollectionTest, ForwardIteratorRunsAgainAfterItsEnd) {
  Collection collection;
  fill(collection, "abc");
  CollectionIteratorOf<Item> iterator(collection);
  std::string seen;
  // Eight calls cover two full rounds of three items, each followed by one null. The null marks
  // the end once, and the next call starts from the front.
  for (int i = 0; i < 8; ++i) {
    Item* item = iterator.next();
    seen += item != nullptr ? item->name() : "-";
  }
  EXPECT_EQ("abc-abc-", seen);
}

TEST_F(CollectionTest, IteratorDirectionsAndStartItems) {
  Collection collection;
  std::vector<Item*> made = fill(collection, "abcd");
  Collection empty;
  // The start item itself is not returned: after b a forward run gives "cd", and before c a
  // backward run gives "ba". A start item that is not in the collection counts as none. Forward
  // runs begin again after their null, while backward runs stay at the end.
  struct Case {
    const Collection* collection;
    bool backwards;
    const Protected* start;
    const char* seen;
  } cases[] = {
      {&collection, true, nullptr, "dcba--"},
      {&collection, false, made[1], "cd-abc"},
      {&collection, true, made[2], "ba----"},
      {&collection, false, make("x"), "abcd-a"},
      {&empty, false, nullptr, "------"},
      {&empty, true, nullptr, "------"},
  };
  for (const Case& c : cases) {
    CollectionIterator iterator(*c.collection, c.backwards, c.start);
    std::string seen;
    for (int i = 0; i < 6; ++i) {
      Protected* item = iterator.next();
      seen += item != nullptr ? static_cast<Named*>(item)->name() : "-";
    }
    EXPECT_EQ(c.seen, seen) << c.backwards << " " << (c.start != nullptr);
  }
}

TEST_F(CollectionTest, IteratorFollowsAShrinkingCollection) {
  Collection collection;
  std::vector<Item*> made = fill(collection, "abc");
  CollectionIterator backwards(collection, true);
  EXPECT_EQ(made[2], backwards.next());
  // With c returned, the next position would be index 1, but two removals leave a count of 1. The
  // iterator has to go by the current count and continue with a at index 0.
  collection.remove(made[2]);
  collection.remove(made[1]);
  EXPECT_EQ(made[0], backwards.next());
  EXPECT_EQ(nullptr, backwards.next());
}

// Fails every allocation while armed.
bool failAllocations = false;
// Returning null leaves the old block untouched, as a failed realloc does, so the collection's
// present array remains usable.
void* failingAllocator(void* block, std::size_t bytes) {
  return failAllocations ? nullptr : std::realloc(block, bytes);
}

// Installs the failing allocator for one test. The hook and the flag are shared by the whole
// process, so the destructor has to disarm the flag and put the earlier allocator back, or later
// tests would be affected.
class CollectionAllocationTest : public CollectionTest {
 protected:
  CollectionAllocationTest() { previous_ = Collection::setAllocator(failingAllocator); }
  ~CollectionAllocationTest() override {
    failAllocations = false;
    Collection::setAllocator(previous_);
  }

 private:
  Collection::ArrayAllocator previous_;
};

TEST_F(CollectionAllocationTest, FailureStaysSetAndInsertionsWithRoomStillWork) {
  LCollectionItem collection(byName);
  fill(collection, "abcde");
  // Armed only now, when five items fill the five slots exactly: the next insertion is the first
  // that needs a larger array.
  failAllocations = true;

  EXPECT_EQ(nullptr, collection.append(make("f")));
  EXPECT_TRUE(collection.failed());
  EXPECT_EQ(-1, collection.insertAt(make("f"), 0));
  EXPECT_EQ(-1, collection.insertSorted(make("f")));
  EXPECT_EQ(nullptr, collection.prepend(make("f")));
  EXPECT_EQ("abcde", names(collection));
  EXPECT_EQ(5, collection.capacity());

  // Removing b frees a slot, so these insertions need no memory. The contents go from "acde" to
  // "abcde", then "bcde" after removeFirst(), then "bcdez".
  collection.remove(collection.at(1));
  EXPECT_EQ(1, collection.insertSorted(make("b")));
  collection.removeFirst();
  Item* last = make("z");
  EXPECT_EQ(last, collection.append(last));
  EXPECT_EQ("bcdez", names(collection));
  EXPECT_TRUE(collection.failed());

  // Even a growth that succeeds does not clear failed(): the mark says that some insertion was
  // lost at some time, not that the last one was.
  failAllocations = false;
  EXPECT_NE(nullptr, collection.append(make("y")));
  EXPECT_TRUE(collection.failed());
}

TEST_F(CollectionAllocationTest, FailedCopyIsEmptyAndMarked) {
  Collection original;
  fill(original, "ab");
  // The original is filled first, so the allocation that fails is the one for the copy's array.
  failAllocations = true;
  Collection copy(original);
  EXPECT_TRUE(copy.failed());
  EXPECT_EQ(0, copy.count());
  EXPECT_EQ(nullptr, copy.at(0));
}

// Counts the bytes asked of the allocator.
std::size_t g_largestRequest = 0;
// Keeps the largest single request, not a sum. After a reset to 0, a value still at 0 shows that
// no bytes were requested.
void* countingAllocator(void* block, std::size_t bytes) {
  g_largestRequest = std::max(g_largestRequest, bytes);
  return std::realloc(block, bytes);
}

TEST(CollectionLimitTest, ThirtyTwoBitCountNeverOverflows) {
  Collection collection;
  Protected item;
  for (int i = 0; i < INT16_MAX + 2; ++i) ASSERT_NE(nullptr, collection.append(&item));
  EXPECT_EQ(INT16_MAX + 2, collection.count());
  // The counting allocator goes in after the appends, so their growth is not recorded. Use EXPECT
  // checks until the old allocator is back: a failing ASSERT would return early and leave this one
  // installed.
  Collection::ArrayAllocator old = Collection::setAllocator(countingAllocator);
  g_largestRequest = 0;
  // Past 2147483647 slots the request is refused before anything is asked.
  EXPECT_FALSE(collection.reserve(INT32_MAX));
  // 32769 items held plus 2147483647 more is past the 32-bit range, so the refusal must come from
  // the arithmetic and not from the allocator.
  EXPECT_EQ(0u, g_largestRequest);
  Collection::setAllocator(old);
  EXPECT_TRUE(collection.failed());
  EXPECT_EQ(INT16_MAX + 2, collection.count());
}

TEST(CollectionDeleteTest, DeleteAllDestroysEveryItem) {
  int destroyed = 0;
  Collection collection;
  for (int i = 0; i < 7; ++i) collection.append(new Item("x", &destroyed));
  collection.deleteAll();
  EXPECT_EQ(7, destroyed);
  EXPECT_EQ(0, collection.count());
}

// Like a child that leaves its container when destroyed.
class Member : public Protected {
 public:
  // Registers itself with its owner, which must outlive it because the destructor calls remove()
  // on it.
  explicit Member(Collection* owner) : owner_(owner) { owner->append(this); }
  ~Member() override { removed_ += owner_->remove(this) ? 1 : 0; }
  // Counts destructors that still found their item in the owner. It is static because the members
  // are gone when the test reads it.
  static int removed_;

 private:
  Collection* owner_;
};
int Member::removed_ = 0;

TEST(CollectionDeleteTest, ItemsThatRemoveThemselvesAreNotSeenTwice) {
  Collection collection;
  for (int i = 0; i < 3; ++i) new Member(&collection);
  collection.deleteAll();
  EXPECT_EQ(0, collection.count());
  // Zero means that deleteAll() had taken each item out before destroying it, so the remove() in
  // the destructor found nothing.
  EXPECT_EQ(0, Member::removed_);
}

TEST(CollectionDeathTest, DeleteAllOfAnInvalidItemIsAnAssertion) {
  // The statement runs in a child process, so its exit and the memory it leaves behind do not
  // touch other tests. The second item has the bytes of a real one but was never constructed, and
  // deleteAll() has to tell the difference.
  EXPECT_EXIT(
      {
        Collection collection;
        Item* item = new Item("real");
        void* copy = ::operator new(sizeof(Item));
        std::memcpy(copy, static_cast<void*>(item), sizeof(Item));
        collection.append(item);
        collection.append(static_cast<Protected*>(copy));
        collection.deleteAll();
      },
      ::testing::ExitedWithCode(1), "^Assertion failure: 'Invalid object' on line 371 in file 'COLLECT'\n");
}

// Names must be decimal text, since std::stoi throws on anything else. By number 9 comes before
// 10; by text it would come after.
int byNumber(const Item* a, const Item* b) { return std::stoi(a->name()) - std::stoi(b->name()); }

TEST_F(CollectionTest, SortOrdersByComparison) {
  std::vector<std::vector<int>> inputs = {
      {}, {1}, {2, 1}, {1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}, {3, 3, 3, 3, 3},
      {5, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3, 2, 3, 8, 4, 6, 2, 6, 4, 3}};
  std::mt19937 random(7);
  std::vector<int> large(2000);
  // Fifty possible values among 2000 items give many equal ones. The seed is fixed, so each run
  // sorts the same input.
  for (int& n : large) n = static_cast<int>(random() % 50);
  inputs.push_back(large);
  for (const std::vector<int>& input : inputs) {
    LCollectionItem collection(byNumber);
    for (int n : input) collection.append(make(std::to_string(n)));
    collection.sort();
    std::vector<int> sorted;
    for (int i = 0; i < collection.count(); ++i) sorted.push_back(std::stoi(collection.at(i)->name()));
    std::vector<int> expected = input;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, sorted);
  }
}

TEST_F(CollectionTest, SortWithAnInconsistentComparisonKeepsEveryItem) {
  // The answer ignores both arguments, so no particular order can be expected. The test asks only
  // that sort() ends and neither loses nor duplicates a pointer.
  LCollection collection([](const Protected*, const Protected*) { return std::rand() % 3 - 1; });
  std::vector<Item*> made = fill(collection, "abcdefghijklmnopqrstuvwxyz0123456789");
  collection.sort();
  std::vector<Protected*> after;
  for (int i = 0; i < collection.count(); ++i) after.push_back(collection.at(i));
  std::vector<Protected*> before(made.begin(), made.end());
  // Sorting both lists by address lets them be compared whatever order the collection ended in.
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(before, after);
}

// The comparison function receives just two items, so the collection to sort reaches it through
// this global, which must be set before the outer sort starts.
Collection* inner = nullptr;
int sortsInnerCollection(const Protected*, const Protected*) {
  inner->sort();
  return 0;
}

TEST(CollectionDeathTest, SortStartedInsideASortIsAnAssertion) {
  // The outer collection needs two items for its comparison to be called. The inner one holds a
  // single item, so the assertion must come from starting the sort, not from comparing.
  EXPECT_EXIT(
      {
        Protected a;
        Protected b;
        Collection other;
        other.append(&a);
        inner = &other;
        LCollection outer(sortsInnerCollection);
        outer.append(&a);
        outer.append(&b);
        outer.sort();
      },
      ::testing::ExitedWithCode(1),
      "^Assertion failure: 'sortedCollection == 0' on line 252 in file 'COLLECT'\n");
}

}  // namespace
}  // namespace tavik
