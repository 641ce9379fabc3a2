// tavlink fetch against a private INN on loopback, then tavbatch.

#include <gtest/gtest.h>

#include <set>

#include "tests/batch/news_base_check.h"
#include "tests/support/inn_server.h"
#include "tests/link/link_site.h"
#include "tests/support/batch_generator.h"
#include "tests/support/news_base.h"

namespace tavik::testing {
namespace {

// GTEST_SKIP returns only from the function it stands in, so this has to be a macro at the top of
// a test body; in a helper function it would end the helper and let the test run on. Each test
// here needs it before touching inn_, which SetUp leaves null when INN is unavailable.
#define REQUIRE_INN()                                                 \
  if (std::string why = InnServer::unavailableReason(); !why.empty()) \
  GTEST_SKIP() << why

// The server in innOptions() carries only the first two groups. The third is there so that a fetch
// meets a group the server does not have and must carry on past it.
const std::vector<Group> kGroups = {{"misc.test", "misct"}, {"comp.test", "compt"},
                                    {"alt.missing", "altm"}};

// About three in ten articles are cross-posted, so the same text turns up in both groups and the
// tests have to compare sets. The prefix starts each Message-ID, which keeps two feeds to one
// server apart.
std::vector<std::string> generated(int count, const std::string& prefix) {
  ArticleOptions options;
  options.count = count;
  options.groups = {"misc.test", "comp.test"};
  options.unknownGroupRate = 0;
  options.crossPostRate = 0.3;
  options.idPrefix = prefix;
  options.maxBody = 6000;
  std::vector<std::string> texts;
  for (const GeneratedArticle& article : generateArticles(options)) texts.push_back(article.text);
  return texts;
}

InnOptions innOptions() {
  InnOptions options;
  options.groups = {"misc.test", "comp.test"};
  return options;
}

class TavlinkFetch : public ::testing::Test {
 protected:
  // Returning here does not end the test; the body still runs, and REQUIRE_INN does the skipping
  // there.
  void SetUp() override {
    if (!InnServer::unavailableReason().empty()) return;
    inn_ = std::make_unique<InnServer>(innOptions());
    ASSERT_TRUE(inn_->running()) << inn_->error();
  }

  // The port is overwritten with that of the running server, so a caller sets only the other
  // fields.
  std::unique_ptr<NewsBase> site(LinkSettings settings = {}) {
    settings.port = inn_->port();
    return std::make_unique<NewsBase>(kGroups, true, linkIni(settings));
  }

  std::unique_ptr<InnServer> inn_;
};

TEST_F(TavlinkFetch, FetchesEveryCarriedGroupAsExactBatchesThatTavbatchFiles) {
  REQUIRE_INN();
  ASSERT_TRUE(inn_->feed(generated(30, "f"))) << inn_->error();
  auto base = site();
  ProgramResult fetch = base->run("link/tavlink", {"fetch"});
  ASSERT_EQ(fetch.exitCode, 0) << fetch.out << fetch.err;
  EXPECT_NE(fetch.err.find("the server does not carry alt.missing"), std::string::npos)
      << fetch.err;
  // What the server holds, as it would send it, is what the batches hold.
  std::vector<std::string> served;
  for (const char* group : {"comp.test", "misc.test"}) {
    for (const std::string& text : inn_->articles(group)) served.push_back(text);
  }
  std::vector<std::string> fetched = batchArticles(base->newsDir());
  // Each once, though a cross-post is in both groups.
  std::set<std::string> unique(served.begin(), served.end());
  // Both checks are needed: the size finds a text fetched twice, the set finds one that is missing
  // or altered. With A in misc.test and B in both groups, served has 3 entries, unique has 2, and
  // fetched must have 2.
  EXPECT_EQ(fetched.size(), unique.size());
  EXPECT_EQ(std::set<std::string>(fetched.begin(), fetched.end()), unique);

  ProgramResult batch = base->run("batch/tavbatch");
  ASSERT_EQ(batch.exitCode, 0) << batch.out << batch.err;
  EXPECT_EQ(batch.err, "") << "exact counts need no correction";
  std::vector<ActiveEntry> active = parseActive(base->activeText());
  // A cross-post counts in the high mark of each of its groups, so the two marks can add up to
  // more than the number of texts fetched.
  EXPECT_EQ(findActive(active, "misc.test")->high, inn_->articles("misc.test").size());
  EXPECT_EQ(findActive(active, "comp.test")->high, inn_->articles("comp.test").size());
}

TEST_F(TavlinkFetch, LaterFetchTakesOnlyNewArticlesAndFirstFetchIsLimited) {
  REQUIRE_INN();
  ASSERT_TRUE(inn_->feed(generated(40, "a"))) << inn_->error();
  LinkSettings settings;
  settings.fetchFirst = 5;
  auto base = site(settings);
  ASSERT_EQ(base->run("link/tavlink", {"fetch"}).exitCode, 0);
  std::vector<std::string> first = batchArticles(base->newsDir());
  std::size_t misc = inn_->articles("misc.test").size();
  std::size_t comp = inn_->articles("comp.test").size();
  // With five articles or fewer the limit would cut nothing off, and end() - 5 below needs at
  // least five.
  ASSERT_GT(misc, 5u);
  // The newest five of each group, a cross-post among them once.
  std::set<std::string> newest;
  for (const char* group : {"misc.test", "comp.test"}) {
    std::vector<std::string> all = inn_->articles(group);
    newest.insert(all.end() - 5, all.end());
  }
  EXPECT_EQ(first.size(), newest.size());
  EXPECT_EQ(std::set<std::string>(first.begin(), first.end()), newest);
  std::string marks = readFile(base->baseDir() + "tavlink.marks");
  // The mark is the highest number in the group, not the number of articles fetched: with 25
  // articles and a limit of 5 it is 25, so the older 20 are not fetched later. Matching up to the
  // line end keeps a mark of 2 from passing for 25.
  EXPECT_NE(marks.find("127.0.0.1 misc.test " + std::to_string(misc) + "\r\n"), std::string::npos)
      << marks;
  EXPECT_NE(marks.find("127.0.0.1 comp.test " + std::to_string(comp) + "\r\n"), std::string::npos);

  // tavbatch has to take the first batches away, or the next look into newsDir() would count them
  // as newly fetched.
  ASSERT_EQ(base->run("batch/tavbatch").exitCode, 0);
  ProgramResult again = base->run("link/tavlink", {"fetch"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_TRUE(batchArticles(base->newsDir()).empty()) << "nothing new, no batch";

  ASSERT_TRUE(inn_->feed(generated(6, "b"))) << inn_->error();
  ASSERT_EQ(base->run("link/tavlink", {"fetch"}).exitCode, 0);
  std::vector<std::string> later = batchArticles(base->newsDir());
  EXPECT_EQ(later.size(), 6u);
  // The first feed used the prefix "a", so an old article fetched again would show here even if
  // the count happened to be right.
  for (const std::string& text : later) {
    EXPECT_NE(text.find("Message-ID: <b"), std::string::npos) << text.substr(0, 300);
  }
}

}  // namespace
}  // namespace tavik::testing
