/*
 * Builds feeds of generated articles for tests of tavbatch and checks that the program stored
 * them. makeFeed generates the batches, and addFeed puts them into a news base under names that
 * expectNothingLost uses again. expectNothingLost reads the groups back through storedTexts and
 * searches them for the article texts. cleanRun performs one run on a fresh news base and returns
 * its snapshot.
 */
#include "tests/batch/batch_feed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>

#include "tests/batch/news_base_check.h"

namespace tavik::testing {
namespace {

// Starts with the last byte, the highest one: 0x10 0x27 0x00 gives 0, then 39, then 39 * 256 + 16
// = 10000. The caller must keep at + width within bytes.
uint32_t le(const std::string& bytes, std::size_t at, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// The texts a group holds, checked for consistency: as many index records as
// the active file counts, each pointing at an article followed by its
// separator.
std::vector<std::string> storedTexts(const NewsBase& base, const Group& group) {
  std::vector<std::string> texts;
  std::string data = readFile(base.groupFile(group.file));
  std::string index = readFile(base.groupFile(group.file, ".cdx"));
  const std::vector<ActiveEntry> active = parseActive(base.activeText());
  const ActiveEntry* entry = findActive(active, group.name);
  if (entry == nullptr) {
    ADD_FAILURE() << group.name << " missing from active";
    return texts;
  }
  // A record takes 24 bytes, so low 2 and high 5 call for 3 records, or 72 bytes.
  EXPECT_EQ(index.size(), (entry->high - entry->low) * 24) << group.name;
  for (std::size_t at = 0; at + 24 <= index.size(); at += 24) {
    uint32_t offset = le(index, at, 4);
    uint32_t length = le(index, at + 4, 3);
    // 6 is the length of the shorter separator, so the record passes only if one can still follow
    // the article. This also keeps the substr calls below in range.
    if (offset + length + 6 > data.size()) {
      ADD_FAILURE() << group.name << ": record " << at / 24 << " points past the group file";
      break;
    }
    const std::string after = data.substr(offset + length, 9);
    EXPECT_TRUE(after == "@@@@END\r\n" || after.substr(0, 6) == "\x01\x01\x01\x01\r\n")
        << group.name << ": no separator after record " << at / 24;
    texts.push_back(data.substr(offset, length));
  }
  return texts;
}

}  // namespace

const char* const kTavbatch = "batch/tavbatch";
const std::vector<Group> kFeedGroups = {
    {"comp.a", "compa"}, {"comp.b", "compb"}, {"misc.c", "miscc"}, {"rec.d", "recd"}};

Feed makeFeed(int batches, int perBatch, std::size_t maxBody) {
  Feed feed;
  for (int b = 0; b < batches; ++b) {
    ArticleOptions options;
    options.count = perBatch;
    // alt.gone is not in kFeedGroups, so an article that names only this group has to turn up in
    // junk.
    options.groups = {"comp.a", "comp.b", "misc.c", "rec.d", "alt.gone"};
    options.crossPostRate = 0.3;
    options.maxBody = maxBody;
    // Each batch gets its own seed and ID prefix, 100 and "b0-" for the first, which keeps the
    // message IDs of different batches apart.
    options.seed = 100 + static_cast<uint32_t>(b);
    options.idPrefix = "b" + std::to_string(b) + "-";
    feed.batches.push_back(generateArticles(options));
  }
  return feed;
}

void addFeed(const NewsBase& base, const Feed& feed) {
  for (std::size_t b = 0; b < feed.batches.size(); ++b) {
    base.addBatch("batch" + std::to_string(b), makeBatch(feed.batches[b]));
  }
}

// Every article of the feed is stored in each group it names (or junk).
void expectNothingLost(const NewsBase& base, const Feed& feed, bool onlyDeletedBatches) {
  std::vector<Group> all = kFeedGroups;
  all.push_back({"junk", "junk"});
  std::map<std::string, std::vector<std::string>> stored;
  for (const Group& group : all) stored[group.name] = storedTexts(base, group);
  for (std::size_t b = 0; b < feed.batches.size(); ++b) {
    // With onlyDeletedBatches, articles of a batch file that still exists are not required to be
    // stored. The file name must match the one addFeed gives.
    if (onlyDeletedBatches && fileExists(base.newsDir() + "batch" + std::to_string(b))) continue;
    for (const GeneratedArticle& article : feed.batches[b]) {
      bool carried = false;
      for (const std::string& name : groupNames(article.newsgroups)) {
        // junk does not count as carrying the article, so one that names only junk or unknown
        // groups is looked for in junk below.
        if (!stored.count(name) || name == "junk") continue;
        carried = true;
        const auto& texts = stored[name];
        EXPECT_NE(std::find(texts.begin(), texts.end(), article.text), texts.end())
            << article.messageId << " lost from " << name;
      }
      if (!carried) {
        const auto& texts = stored["junk"];
        EXPECT_NE(std::find(texts.begin(), texts.end(), article.text), texts.end())
            << article.messageId << " lost from junk";
      }
    }
  }
}


NewsBaseSnapshot cleanRun(const Feed& feed) {
  NewsBase base(kFeedGroups);
  addFeed(base, feed);
  ProgramResult clean = base.run(kTavbatch);
  EXPECT_EQ(clean.exitCode, 0) << clean.err;
  return snapshotNewsBase(base);
}

}  // namespace tavik::testing
