// Groups past the 16-bit counts of older versions, through every program
// that reads or writes them: filed, expired, converted, the numbers right.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/expire/expire_fixture.h"

namespace tavik::testing {
namespace {

// Each group's name, then the name its files go by, as groupFile takes it below.
const std::vector<Group> kGroups = {{"big.group", "big"}, {"misc.test", "misc"}};

// With cross-posts and unknown groups turned off, the articles go to the one group named, so the
// counts below can be exact. The prefix tells the Message-IDs of the batches apart.
std::vector<GeneratedArticle> shortArticles(int count, const std::string& group, const std::string& prefix) {
  ArticleOptions options;
  options.count = count;
  options.minBody = 20;
  options.maxBody = 60;
  options.groups = {group};
  options.crossPostRate = 0;
  options.unknownGroupRate = 0;
  options.eightBit = false;
  options.idPrefix = prefix;
  return generateArticles(options);
}

// The reference leads into a static vector that the next call fills anew, so take what is needed
// from it before calling again. A missing group fails the test and yields a default entry.
const ActiveEntry& entryOf(const NewsBase& base, const std::string& name) {
  static std::vector<ActiveEntry> entries;
  entries = parseActive(base.activeText());
  const ActiveEntry* entry = findActive(entries, name);
  EXPECT_NE(entry, nullptr) << name;
  static const ActiveEntry none;
  return entry != nullptr ? *entry : none;
}

// 33,000 is past 32,767, the most a signed 16-bit count can hold.
TEST(BigGroup, ThirtyThreeThousandArticlesAreFiledExpiredAndConverted) {
  NewsBase base(kGroups);
  std::vector<GeneratedArticle> big = shortArticles(33000, "big.group", "big");
  std::vector<GeneratedArticle> batch = big;
  for (const GeneratedArticle& other : shortArticles(3, "misc.test", "misc")) batch.push_back(other);
  base.addBatch("b1", makeBatch(batch));
  ProgramResult filed = runIn(base, "batch/tavbatch", {});
  ASSERT_EQ(filed.exitCode, 0) << filed.out << filed.err;
  EXPECT_EQ(entryOf(base, "big.group").high, 33000u);
  EXPECT_EQ(entryOf(base, "misc.test").high, 3u);
  expectConsistent(base, "big.group", "big");

  // A later run still files into it.
  base.addBatch("b2", makeBatch(shortArticles(1, "big.group", "later")));
  ASSERT_EQ(runIn(base, "batch/tavbatch", {}).exitCode, 0);
  EXPECT_EQ(entryOf(base, "big.group").high, 33001u);

  // The converter rebuilds the index of every record from the SNEWS index.
  const std::string index = readFile(base.groupFile("big", ".cdx"));
  // With the index spoilt, the comparison below can succeed only if the converter really writes it
  // again.
  writeFile(base.groupFile("big", ".cdx"), "stale");
  ProgramResult converted = runIn(base, "convert/tavconv", {});
  ASSERT_EQ(converted.exitCode, 0) << converted.out << converted.err;
  EXPECT_EQ(readFile(base.groupFile("big", ".cdx")), index);

  // Expiring the older half leaves the younger 16,501 articles.
  dateHistory(base, [](const std::string& id) {
    // The prefix is tested first, so std::stol is not tried on the IDs of other batches.
    const bool old = id.find("big") != std::string::npos &&
                     std::stol(id.substr(id.find_first_of("0123456789"))) < 16500;
    return old ? 20 * kDay : kDay;
  });
  ProgramResult expired = runIn(base, "expire/tavexpir", {"10"});
  ASSERT_EQ(expired.exitCode, 0) << expired.out << expired.err;
  const ActiveEntry& after = entryOf(base, "big.group");
  EXPECT_EQ(after.high, 33001u);
  // Of the 33,001 articles the first 16,500 are 20 days old and go; 16,500 of the first batch and
  // the later one stay.
  EXPECT_EQ(after.high - after.low, 16501u);
  expectConsistent(base, "big.group", "big");
}

}  // namespace
}  // namespace tavik::testing
