// tavbatch under failing calls and sudden stops: whatever happens, no article
// of a batch is lost, "active" is never half written, and the next run
// leaves the news base exactly as one run without trouble does: every
// article once in each of its groups, no text outside the indexes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>

#include "tests/batch/news_base_check.h"
#include "tests/support/batch_generator.h"
#include "tests/support/news_base.h"
#include "tests/support/news_base_snapshot.h"

namespace tavik::testing {
namespace {

const char* const kTavbatch = "batch/tavbatch";
// The feeds also name alt.gone, which is left out here so that some articles have to go to junk.
const std::vector<Group> kGroups = {
    {"comp.a", "compa"}, {"comp.b", "compb"}, {"misc.c", "miscc"}, {"rec.d", "recd"}};

struct Feed {
  std::vector<std::vector<GeneratedArticle>> batches;
};

// The result depends only on the arguments, so each base in a test gets the same articles. Every
// batch has its own seed and id prefix, such as "b0-", which keeps Message-IDs from repeating
// across batches.
Feed makeFeed(int batches, int perBatch, std::size_t maxBody) {
  Feed feed;
  for (int b = 0; b < batches; ++b) {
    ArticleOptions options;
    options.count = perBatch;
    options.groups = {"comp.a", "comp.b", "misc.c", "rec.d", "alt.gone"};
    options.crossPostRate = 0.3;
    options.maxBody = maxBody;
    options.seed = 100 + static_cast<uint32_t>(b);
    options.idPrefix = "b" + std::to_string(b) + "-";
    feed.batches.push_back(generateArticles(options));
  }
  return feed;
}

// The names batch0, batch1 and so on are relied on by expectNothingLost, which rebuilds them to
// see which batches are still there.
void addFeed(const NewsBase& base, const Feed& feed) {
  for (std::size_t b = 0; b < feed.batches.size(); ++b) {
    base.addBatch("batch" + std::to_string(b), makeBatch(feed.batches[b]));
  }
}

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
  // Must stay alive as long as entry is used, since findActive returns a pointer into it.
  const std::vector<ActiveEntry> active = parseActive(base.activeText());
  const ActiveEntry* entry = findActive(active, group.name);
  if (entry == nullptr) {
    ADD_FAILURE() << group.name << " missing from active";
    return texts;
  }
  EXPECT_EQ(index.size(), (entry->high - entry->low) * 24) << group.name;
  // A last record of fewer than 24 bytes is not read; the size check above has already reported
  // it.
  for (std::size_t at = 0; at + 24 <= index.size(); at += 24) {
    uint32_t offset = le(index, at, 4);
    uint32_t length = le(index, at + 4, 3);
    // Nine is the length of the separator "@@@@END" with its line end. The test comes before the
    // substr calls, which would throw on an offset past the end.
    if (offset + length + 9 > data.size()) {
      ADD_FAILURE() << group.name << ": record " << at / 24 << " points past the group file";
      break;
    }
    EXPECT_EQ(data.substr(offset + length, 9), "@@@@END\r\n") << group.name;
    texts.push_back(data.substr(offset, length));
  }
  return texts;
}

// Every article of the feed is stored in each group it names (or junk).
void expectNothingLost(const NewsBase& base, const Feed& feed, bool onlyDeletedBatches) {
  // Junk is not in kGroups, yet articles without a known group end up there, so it is read as
  // well.
  std::vector<Group> all = kGroups;
  all.push_back({"junk", "junk"});
  std::map<std::string, std::vector<std::string>> stored;
  for (const Group& group : all) stored[group.name] = storedTexts(base, group);
  for (std::size_t b = 0; b < feed.batches.size(); ++b) {
    // A batch still on disk may be unfiled or half filed, and that is no loss because the next run
    // gets it again. Only a deleted batch must be stored in full.
    if (onlyDeletedBatches && fileExists(base.newsDir() + "batch" + std::to_string(b))) continue;
    for (const GeneratedArticle& article : feed.batches[b]) {
      bool carried = false;
      for (const std::string& name : groupNames(article.newsgroups)) {
        // count() is asked first because the subscript would add an unknown group as an empty
        // entry. Junk does not count as a carrying group, so an article that names nothing else is
        // looked up there below.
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


struct FaultKindCase {
  const char* kind;
};

void PrintTo(const FaultKindCase& c, std::ostream* os) { *os << c.kind; }

class TavbatchFaults : public ::testing::TestWithParam<FaultKindCase> {};

// Gives the state that all disturbed runs are measured against: the same feed, filed once without
// trouble into a fresh base.
NewsBaseSnapshot cleanRun(const Feed& feed) {
  NewsBase base(kGroups);
  addFeed(base, feed);
  ProgramResult clean = base.run(kTavbatch);
  EXPECT_EQ(clean.exitCode, 0) << clean.err;
  return snapshotNewsBase(base);
}

// Lets the first call of a kind fail, then the second, and so on, each time in a fresh base. After
// every fault one undisturbed run must reach the same result as the clean run.
TEST_P(TavbatchFaults, EveryFailingCallThenOneRunEqualsACleanRun) {
  const Feed feed = makeFeed(2, 25, 3000);
  const NewsBaseSnapshot reference = cleanRun(feed);
  int injected = 0;
  // The loop normally ends at the break below, once n is larger than the number of such calls in a
  // run; 500 is only an upper bound.
  for (int n = 1; n < 500; ++n) {
    SCOPED_TRACE(std::string(GetParam().kind) + " call " + std::to_string(n));
    NewsBase base(kGroups);
    addFeed(base, feed);
    const std::string activeBefore = base.activeText();
    ProgramOptions faulty;
    // This file appears when the fault strikes, which tells a run that met its fault from one that
    // ended before the nth call.
    std::string marker = base.root() + "fault-fired";
    // The fields are kind, call number, error and marker path, as in "write:3:ENOSPC:" and the
    // path. Odd calls fail with a full disk, even ones with an input/output error.
    faulty.environment = {
        {"TAVIK_FAULTS", std::string(GetParam().kind) + ":" + std::to_string(n) + ":" +
                             (n % 2 ? "ENOSPC" : "EIO") + ":" + marker}};
    ProgramResult first = base.run(kTavbatch, {}, faulty);
    // No marker means the run made fewer than n calls and was undisturbed, so it must succeed and
    // there is nothing more to inject.
    if (!fileExists(marker)) {
      EXPECT_EQ(first.exitCode, 0) << first.err;
      break;
    }
    ++injected;
    // A fault may stop the run with 1 or be absorbed with 0; any other code, such as that of a
    // crash, is a failure.
    EXPECT_TRUE(first.exitCode == 0 || first.exitCode == 1) << first.exitCode << first.err;
    // A disk error names the file and the system's reason.
    for (const char* message : {"Disk error writing news\n", "Newsgroup file open error\n"}) {
      std::size_t at = first.err.find(message);
      if (at == std::string::npos) continue;
      const std::string next = first.err.substr(at + std::strlen(message));
      // rfind with start position 0 tests for a prefix: the line after the message has to begin
      // with a path inside this base.
      EXPECT_EQ(next.rfind(base.root(), 0), 0u) << first.err;
      EXPECT_NE(next.find(": "), std::string::npos) << first.err;
    }
    expectActiveOldOrComplete(base, activeBefore, kGroups);
    // After exit code 0 a deleted batch must be stored completely. After 1 the base may need
    // repair, so the contents are judged only after the next run.
    if (first.exitCode == 0) expectNothingLost(base, feed, true);

    // Every third time the same call fails again, now in the run that
    // repairs the first one's stop.
    if (n % 3 == 0) base.run(kTavbatch, {}, faulty);

    ProgramResult second = base.run(kTavbatch);
    ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_FALSE(fileExists(base.newsDir() + "batch0"));
    EXPECT_FALSE(fileExists(base.newsDir() + "batch1"));
    // Both batches are gone by now, so every article of the feed has to be in its groups.
    expectNothingLost(base, feed, false);
    // Finding each article is not enough, as duplicates or stray text would go unnoticed; the
    // comparison with the clean run catches those.
    expectSameNewsBase(snapshotNewsBase(base), reference);
    // Stops at the first call number that fails, so the log shows one cause and not hundreds of
    // similar reports.
    if (::testing::Test::HasFailure()) break;
  }
  // Without this the test would pass untested if no fault fired at n = 1, for instance because the
  // kind was not recognized.
  EXPECT_GT(injected, 0) << "no call of this kind was made";
}

// Each kind of call is counted separately, so every one gets its own pass from the first call to
// the last.
INSTANTIATE_TEST_SUITE_P(Calls, TavbatchFaults,
                         ::testing::Values(FaultKindCase{"open"}, FaultKindCase{"write"},
                                           FaultKindCase{"sync"}, FaultKindCase{"rename"}),
                         [](const auto& info) { return std::string(info.param.kind); });

// Kills the program at arbitrary moments, which also hits points between file calls that the fault
// test cannot reach.
TEST(TavbatchKilled, StoppedAtRandomPointsThenOneRunEqualsACleanRun) {
  const Feed feed = makeFeed(4, 60, 40000);
  const NewsBaseSnapshot reference = cleanRun(feed);
  // The seed is fixed unless the environment sets another, so the same sequence of random numbers
  // can be drawn again.
  std::mt19937 random(static_cast<uint32_t>(environmentNumber("TAVIK_CRASH_SEED", 7)));
  NewsBase probe(kGroups);
  addFeed(probe, feed);
  // How long a whole run takes here, so the stops fall inside it.
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(probe.run(kTavbatch).exitCode, 0);
  long wholeRun = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  const int rounds = environmentNumber("TAVIK_CRASH_ROUNDS", 12);
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    NewsBase base(kGroups);
    addFeed(base, feed);
    const std::string activeBefore = base.activeText();
    // Rounds 0, 1 and 2 have one, two and three stops, then it starts over. With more than one, a
    // later stop can hit the run that repairs an earlier one.
    const int stops = 1 + round % 3;
    for (int stop = 0; stop < stops; ++stop) {
      ProgramOptions killed;
      // Picks a delay from 1 microsecond to the measured length of a whole run. A run that
      // finishes sooner is not harmed, as the checks hold for it too.
      killed.killAfterMicroseconds = 1 + static_cast<long>(random() % static_cast<unsigned>(wholeRun));
      base.run(kTavbatch, {}, killed);
      // Checked after every stop and not just at the end, because the next run could repair a
      // half-written active file and hide it.
      expectActiveOldOrComplete(base, activeBefore, kGroups);
    }
    // One run without a stop must be enough, no matter how many were killed before it.
    ProgramResult last = base.run(kTavbatch);
    ASSERT_EQ(last.exitCode, 0) << last.err;
    expectNothingLost(base, feed, false);
    expectSameNewsBase(snapshotNewsBase(base), reference);
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace tavik::testing
