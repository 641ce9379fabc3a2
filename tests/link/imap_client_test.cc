// UID sets as the IMAP client writes them: ranges joined, and split so that
// no command line passes what a server takes.

#include "link/imap_client.h"

#include <gtest/gtest.h>

namespace tavik {
namespace {

TEST(UidSet, JoinsRanges) {
  struct Case {
    std::vector<uint32_t> uids;
    const char* set;
  } cases[] = {
      {{1}, "1"},
      {{1, 2, 3}, "1:3"},
      {{1, 2, 3, 5, 7, 8}, "1:3,5,7:8"},
      {{4294967294u, 4294967295u}, "4294967294:4294967295"},
  };
  for (const Case& c : cases) EXPECT_EQ(uidSet(c.uids), c.set);
}

TEST(UidSet, SplitsLongSetsWithoutLosingAUid) {
  std::vector<uint32_t> uids;
  for (uint32_t uid = 1; uid <= 20000; uid += 2) uids.push_back(uid);
  std::vector<std::string> sets = uidSets(uids, 100);
  ASSERT_GT(sets.size(), 1u);
  std::string joined;
  for (const std::string& set : sets) {
    EXPECT_LE(set.size(), 100u);
    joined += (joined.empty() ? "" : ",") + set;
  }
  EXPECT_EQ(joined, uidSet(uids));
  EXPECT_EQ(uidSets({1, 2, 3}, 100), std::vector<std::string>{"1:3"});
  EXPECT_TRUE(uidSets({}, 100).empty());
}

}  // namespace
}  // namespace tavik
