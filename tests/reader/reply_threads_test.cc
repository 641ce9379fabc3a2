// Threads by References (ThreadBy = References) over group files made by
// tavbatch.

#include <gtest/gtest.h>

#include "newsbase/article_scanner.h"
#include "reader/kill_list.h"
#include "reader/thread_list.h"
#include "tests/reader/reader_fixture.h"

namespace tavik::testing {
namespace {

// Builds one article for the threading tests. An empty references or date leaves that header out
// altogether, which is how the tests make roots and undated articles. The body is the identifier,
// so no two articles filed by one test are the same.
std::string post(const std::string& id, const std::string& subject, const std::string& references,
                 const std::string& date) {
  std::vector<std::string> headers = {"From: a@example.org", "Newsgroups: misc.test", "Subject: " + subject,
                                      "Message-ID: <" + id + ">"};
  if (!references.empty()) headers.push_back("References: " + references);
  if (!date.empty()) headers.push_back("Date: " + date);
  return makeArticle(headers, id + "\n");
}

class ReplyThreadsTest : public ReaderFixture {
 protected:
  void SetUp() override { makeBase({{"misc.test", "misc"}}, "ThreadBy = References\r\n"); }

  // Each thread as its articles' numbers, in list order.
  std::vector<std::vector<int>> threads() {
    // The group list is loaded here, so a test must have filed its articles before it calls this.
    // The thread list stays open in state() afterwards, and tests go on to look at subjects there.
    loadGroups();
    ThreadList& list = openGroup("misc.test");
    std::vector<std::vector<int>> all;
    for (int t = 0; t < list.count(); ++t) {
      std::vector<int> numbers;
      for (const ArticleRef& article : list.at(t)->articles()) numbers.push_back(article.number);
      all.push_back(numbers);
    }
    return all;
  }
};

TEST_F(ReplyThreadsTest, RepliesFollowWhatTheyAnswerDepthFirstSiblingsByDate) {
  file({
      post("a@x", "Topic", "", "1 Jan 2026 10:00 GMT"),                     // 1
      post("b@x", "Re: Topic", "<a@x>", "1 Jan 2026 10:30 GMT"),            // 2
      post("c@x", "Changed subject", "<a@x>", "1 Jan 2026 10:10 GMT"),      // 3
      post("d@x", "Re: Changed subject", "<a@x>\n <c@x>", "1 Jan 2026 11:00 GMT"),  // 4, folded
      post("e@x", "Topic", "", "1 Jan 2026 12:00 GMT"),                     // 5: no References
      post("f@x", "Lonely", "<gone@x>", "1 Jan 2026 09:00 GMT"),            // 6: names no article here
      post("g@x", "Re: Changed subject", "<c@x> <gone@x>", ""),             // 7: last known is c
      post("h@x", "Loop", "<i@x>", "2 Jan 2026 10:00 GMT"),                 // 8
      post("i@x", "Re: Loop", "<h@x>", "2 Jan 2026 09:00 GMT"),             // 9
      post("j@x", "Re: Topic", "<e@x>", "1 Jan 2026 12:05 GMT"),            // 10
  });
  // Under 1 the replies are 3 (10:10) and 2 (10:30). Depth first, 3 brings its own replies 4 and
  // the undated 7 before 2 has its turn. 5 has no References but the same subject as 1, so it
  // joins that thread at the end, followed by its reply 10. 8 and 9 name each other; the circle is
  // broken with 8, the first filed, as the root although 9 is dated earlier.
  EXPECT_EQ(threads(), (std::vector<std::vector<int>>{{1, 3, 4, 7, 2, 5, 10}, {6}, {8, 9}}));
  ThreadList& list = *state().threadList();
  // The thread is named by its root's subject; Kill stores that fingerprint.
  EXPECT_EQ(list.at(0)->subject(), "Topic");
  EXPECT_EQ(list.at(1)->subject(), "Lonely");
  // Article 3 belongs to this thread under another subject, yet killing the thread must not kill
  // that subject elsewhere.
  list.at(0)->kill();
  EXPECT_TRUE(kills().contains(subjectFingerprint("Topic")));
  EXPECT_FALSE(kills().contains(subjectFingerprint("Changed subject")));
}

TEST_F(ReplyThreadsTest, WithoutReferencesSubjectsDecideAsBefore) {
  file({post("a@x", "One", "", ""), post("b@x", "Two", "", ""), post("c@x", "Re: One", "", ""),
        post("d@x", "Re: Re: One", "", "")});
  // One "Re: " is dropped before subjects are compared: article 3 becomes "One" and joins 1, while
  // 4 becomes "Re: One" and stands alone.
  EXPECT_EQ(threads(), (std::vector<std::vector<int>>{{1, 3}, {2}, {4}}));
}

TEST_F(ReplyThreadsTest, ReplyFiledBeforeItsOriginalStillJoinsIt) {
  file({post("r@x", "Re: Early", "<o@x>", "5 Jan 2026 10:00 GMT"),
        post("o@x", "Early", "", "5 Jan 2026 09:00 GMT")});
  // The reply was filed as number 1 and the original as 2. The original still comes first and
  // gives the thread its subject.
  EXPECT_EQ(threads(), (std::vector<std::vector<int>>{{2, 1}}));
  EXPECT_EQ(state().threadList()->at(0)->subject(), "Early");
}

// Enough articles that identifiers share slots of the identifier table:
// every reply still finds the article it names.
TEST_F(ReplyThreadsTest, ManyChainsEachFindTheirOwnArticles) {
  constexpr int kChains = 700;
  // Spells a number with one consonant for each decimal digit, lowest digit first: 12 gives "dc".
  // Different numbers give different names, and no name can look like a "Re:" prefix.
  auto name = [](int n) {
    std::string text;
    do {
      text += "bcdfghjklm"[n % 10];
      n /= 10;
    } while (n > 0);
    return text;
  };
  std::vector<std::string> articles;
  for (int k = 0; k < kChains; ++k) articles.push_back(post("r" + std::to_string(k) + "@x", "T " + name(k), "", ""));
  for (int k = 0; k < kChains; ++k) {
    articles.push_back(post("s" + std::to_string(k) + "@x", "Re: T " + name(k), "<r" + std::to_string(k) + "@x>", ""));
  }
  for (int k = 0; k < kChains; ++k) {
    const std::string id = std::to_string(k) + "@x";
    articles.push_back(post("t" + id, "Re: T " + name(k), "<r" + id + "> <s" + id + ">", ""));
  }
  file(articles);
  std::vector<std::vector<int>> expected;
  // The articles were filed in three rounds of 700, so the parts of a chain lie 700 numbers apart:
  // the first chain is 1, 701, 1401.
  for (int k = 1; k <= kChains; ++k) expected.push_back({k, k + kChains, k + 2 * kChains});
  EXPECT_EQ(threads(), expected);
}

}  // namespace
}  // namespace tavik::testing
