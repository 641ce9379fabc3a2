// Article, thread and group search over news bases filed by tavbatch, and
// what "Search/Continue" runs next.

#include "reader/text_search.h"

#include <gtest/gtest.h>

#include <string>

#include "reader/article_text.h"
#include "reader/memory_reserve.h"
#include "reader/progress.h"
#include "tests/reader/reader_fixture.h"
#include "tests/support/temp_dir.h"

namespace tavik::testing {
namespace {

// Border tests place their strings relative to this size. It has to equal the piece in which the
// searches read a group file, or those tests would still pass while crossing no border.
constexpr std::size_t kChunk = 16384;

// Fixture with one group, misc.test, kept in the file misc. Tests file articles, open the group
// and then refer to articles by number, counted from 1 in the order given to fileAndOpen.
class TextSearchTest : public ReaderFixture {
 protected:
  void SetUp() override { makeBase({{"misc.test", "misc"}}); }

  // Loading the groups comes after filing so that the opened list includes the new articles.
  // locate and show work on the list opened here, so call this first.
  ThreadList& fileAndOpen(const std::vector<std::string>& articles) {
    file(articles);
    loadGroups();
    return openGroup("misc.test");
  }
  SearchPattern pattern(const std::string& text) {
    SearchPattern compiled;
    compiled.compilePat(text);
    return compiled;
  }
  std::string groupFileText() { return readFile(base().groupFile("misc")); }
  // The thread and index of article number.
  std::pair<Thread*, int> locate(int number) {
    // Numbers run across the whole group while an index counts within one thread, so the threads
    // are scanned until one holds the number. With Topic, Other, Topic filed, number 3 gives the
    // Topic thread and index 1.
    ThreadList& list = *state().threadList();
    for (int t = 0; t < list.count(); ++t) {
      for (int i = 0; i < list.at(t)->count(); ++i) {
        if (list.at(t)->article(i).number == number) return {list.at(t), i};
      }
    }
    // Callers use the returned thread at once, so number must be that of a filed article.
    ADD_FAILURE() << "no article " << number;
    return {nullptr, -1};
  }
  std::unique_ptr<ArticleText> show(int number) {
    auto [thread, index] = locate(number);
    return state().openArticle(*thread, index, noProgress());
  }
  // An article of subject whose text holds needle at offset at (counted
  // from the article's first byte), padded to total bytes.
  std::string articleWithNeedleAt(const char* subject, std::size_t at, const std::string& needle,
                                  std::size_t total) {
    // The headers are built once with an empty body just to measure them. The placement holds as
    // long as article() writes headers of the same length for the real body, which the callers
    // check against the group file.
    const std::string head = article(subject, "", "long");
    std::string body(total - head.size(), 'x');
    // Newlines at 70, 141, 212 and so on give lines of 70 characters.
    for (std::size_t i = 70; i < body.size(); i += 71) body[i] = '\n';
    body.back() = '\n';
    // Replacing as many bytes as are put in keeps the total length. Doing it after the newlines
    // are set keeps the needle in one piece, even where it covers one of them. The offset must lie
    // beyond the headers.
    body.replace(at - head.size(), needle.size(), needle);
    return article(subject, body, "long");
  }
};

// Article search.

TEST_F(TextSearchTest, ArticleSearchFindsLinesAfterTheGivenOne) {
  fileAndOpen({article("Lines", "one Needle\ntwo\nthree NEEDLE\nnee\ndle\n")});
  auto text = show(1);
  ASSERT_NE(text, nullptr);
  SearchPattern needle = pattern("needle");
  const int first = findInArticle(*text, -1, needle);
  ASSERT_GE(first, 0);
  EXPECT_EQ(text->lineText(first), "one Needle");
  const int second = findInArticle(*text, first, needle);
  ASSERT_GT(second, first);
  EXPECT_EQ(text->lineText(second), "three NEEDLE");
  // The word split over two lines is not a match.
  EXPECT_EQ(findInArticle(*text, second, needle), -1);
  EXPECT_EQ(findInArticle(*text, -1, pattern("")), -1);
  // Headers are lines too: a search from the first line finds them.
  EXPECT_EQ(text->lineText(findInArticle(*text, -1, pattern("subject: lines"))), "Subject: Lines");
}

// Thread search.

TEST_F(TextSearchTest, ThreadSearchStartsAfterTheShownArticle) {
  // Articles 1, 3 and 4 form the Topic thread as indexes 0, 1 and 2, the "Re: " being ignored.
  // Article 2 also holds the word but belongs to another thread, so it must not turn up.
  fileAndOpen({article("Topic", "early needle\n"), article("Other", "needle elsewhere\n"),
               article("Re: Topic", "nothing\n"), article("Topic", "late NEEDLE\n")});
  Thread* topic = locate(1).first;
  ASSERT_EQ(topic->count(), 3);
  SearchPattern needle = pattern("needle");

  // With no article shown the thread is read from index 0, and the hit there counts.
  EXPECT_EQ(threadSearchStart(*topic, nullptr), 0);
  EXPECT_EQ(findInThread(*state().currentGroup(), *topic, 0, needle).article, 0);

  // Article 1 is index 0, so the search starts at 1, passes "nothing" and stops at index 2.
  auto shown = show(1);
  EXPECT_EQ(threadSearchStart(*topic, shown.get()), 1);
  EXPECT_EQ(findInThread(*state().currentGroup(), *topic, 1, needle).article, 2);

  // Only the article before the shown one holds the word.
  shown = show(3);
  EXPECT_FALSE(findInThread(*state().currentGroup(), *topic, threadSearchStart(*topic, shown.get()),
                            pattern("early"))
                   .found());
  // Past the last article there is nothing to read.
  EXPECT_FALSE(findInThread(*state().currentGroup(), *topic, 3, needle).found());
  EXPECT_FALSE(findInThread(*state().currentGroup(), *topic, 0, pattern("")).found());
}

// The article window shows another thread's article: the selected thread
// is searched from its start, its current index says nothing.
TEST_F(TextSearchTest, ThreadSearchOfAnotherThreadStartsAtItsFirstArticle) {
  fileAndOpen({article("Topic", "needle\n"), article("Other", "text\n")});
  Thread* topic = locate(1).first;
  auto shown = show(2);
  EXPECT_EQ(threadSearchStart(*topic, shown.get()), 0);
}

TEST_F(TextSearchTest, ThreadSearchFindsAStringAcrossAChunkBorder) {
  const std::string needle = "bordercase";
  const std::size_t m = needle.size();
  // With ten characters the places are 16381, 16375 and 32746. The first string covers 16381 to
  // 16390, the second 16375 to 16384, so a search that forgot the end of the previous piece would
  // miss both.
  const std::size_t places[] = {
      kChunk - 3,                    // ends in the first chunk's overlap with the second
      kChunk - m + 1,                // its last character is the first one after the chunk
      2 * kChunk - 2 * (m - 1) - 4,  // across the second chunk's end
  };
  for (std::size_t at : places) {
    // A new base for each place keeps the long article at number 2 and leaves no needle from the
    // round before.
    makeBase({{"misc.test", "misc"}});
    fileAndOpen({article("Short", "nothing\n"), articleWithNeedleAt("Long", at, needle, 3 * kChunk)});
    auto [thread, index] = locate(2);
    // Proves that the needle lies where intended in the file, since the short article before it
    // shifts the long one by its entry offset.
    ASSERT_EQ(groupFileText().substr(thread->article(index).entry.offset + at, m), needle);
    EXPECT_EQ(findInThread(*state().currentGroup(), *thread, 0, pattern(needle)).article, index)
        << "at " << at;
  }
}

TEST_F(TextSearchTest, SearchWithoutABufferFindsNothingAndSaysWhy) {
  ThreadList& list = fileAndOpen({article("Topic", "needle\n")});
  // The allocator is replaced only after the articles are filed and the list is open, so just the
  // two searches run short of memory.
  BlockAllocator old = setBlockAllocator([](std::size_t) -> void* { return nullptr; });
  ThreadSearchResult thread = findInThread(list.group(), *list.at(0), 0, pattern("needle"));
  GroupSearchResult group = findInGroup(list, 0, pattern("needle"));
  // Restored before the checks, so the code after this point can allocate again whatever the
  // results are.
  setBlockAllocator(old);
  EXPECT_FALSE(thread.found());
  EXPECT_EQ(thread.alert, "Not enough memory to hold article text");
  EXPECT_FALSE(group.found());
  EXPECT_EQ(group.alert, "Not enough memory to hold article text");
}

// Group search.

TEST_F(TextSearchTest, GroupSearchPassesOverSeparatorLines) {
  // The separator between articles contains END, and matching ignores case, so the pattern "end"
  // also hits separators. Neither of the first two bodies has the word, so a result of 1 or 2
  // would mean a separator was taken for text.
  ThreadList& list = fileAndOpen({article("First", "Plain body.\n"), article("Second", "Plain body.\n"),
                                  article("Third", "This is the end.\n")});
  const std::string text = groupFileText();
  // Without a separator ahead of the real hit the test would prove nothing.
  ASSERT_LT(text.find("@@@@END"), text.find("the end")) << text;
  GroupSearchResult hit = findInGroup(list, 0, pattern("end"));
  ASSERT_TRUE(hit.found());
  EXPECT_EQ(hit.thread->article(hit.article).number, 3);
  auto shown = state().openArticle(*hit.thread, hit.article, noProgress());
  EXPECT_EQ(shown->lineText(findInArticle(*shown, -1, pattern("end"))), "This is the end.");
}

TEST_F(TextSearchTest, GroupSearchGivesTheHitToTheArticleThatHoldsIt) {
  // Two articles hold the word, and the one filed first wins: article 2 in Banana comes before
  // article 3 in Apple. Article 4 is the third of Apple, hence index 2 below.
  ThreadList& list = fileAndOpen({article("Apple", "one\n"), article("Banana", "needle\n"),
                                  article("Apple", "needle\n"), article("Apple", "only here: pin\n")});
  GroupSearchResult hit = findInGroup(list, 0, pattern("needle"));
  ASSERT_TRUE(hit.found());
  EXPECT_EQ(hit.thread->subject(), "Banana");
  EXPECT_EQ(hit.article, 0);
  hit = findInGroup(list, 0, pattern("only here"));
  ASSERT_TRUE(hit.found());
  EXPECT_EQ(hit.thread->subject(), "Apple");
  EXPECT_EQ(hit.article, 2);
  EXPECT_FALSE(findInGroup(list, 0, pattern("absent")).found());
  EXPECT_FALSE(findInGroup(list, 0, pattern("")).found());
}

TEST_F(TextSearchTest, GroupSearchGoesOnAfterTheShownArticle) {
  fileAndOpen({article("One", "the end\n"), article("Two", "no\n"), article("Three", "an end\n")});
  NewsGroup& group = *state().currentGroup();
  auto shown = show(1);
  GroupSearchStart start = groupSearchStart(group, shown.get());
  ASSERT_FALSE(start.failAtOnce);
  // The position is the byte just behind the shown article, so its own "the end" is not found a
  // second time.
  EXPECT_EQ(start.position, shown->article().entry.offset + shown->article().entry.length);
  GroupSearchResult hit = findInGroup(*state().threadList(), start.position, pattern("end"));
  ASSERT_TRUE(hit.found());
  EXPECT_EQ(hit.thread->article(hit.article).number, 3);

  EXPECT_EQ(groupSearchStart(group, nullptr).position, 0);
  EXPECT_FALSE(groupSearchStart(group, nullptr).failAtOnce);
}

TEST_F(TextSearchTest, GroupSearchFromTheLastArticleFailsWithoutReading) {
  fileAndOpen({article("One", "the end\n"), article("Two", "the end\n")});
  NewsGroup& group = *state().currentGroup();
  auto shown = show(2);
  // Closing the file first makes the last check meaningful: an owner would appear again if the
  // start were worked out by reading.
  state().newsFile().close();
  EXPECT_TRUE(groupSearchStart(group, shown.get()).failAtOnce);
  EXPECT_EQ(state().newsFile().owner(), nullptr);
}

TEST_F(TextSearchTest, GroupSearchFindsAStringAcrossAChunkBorder) {
  const std::string needle = "bordercase";
  const std::size_t m = needle.size();
  const std::size_t places[] = {kChunk - 3, kChunk - m + 1, 2 * kChunk - 2 * (m - 1) - 4};
  for (std::size_t at : places) {
    makeBase({{"misc.test", "misc"}});
    // The long article comes first in the file, so offsets in the article and in the group file
    // are the same here.
    ThreadList& list = fileAndOpen({articleWithNeedleAt("Long", at, needle, 3 * kChunk), article("After", "x\n")});
    ASSERT_EQ(groupFileText().substr(at, m), needle);
    GroupSearchResult hit = findInGroup(list, 0, pattern(needle));
    ASSERT_TRUE(hit.found()) << "at " << at;
    EXPECT_EQ(hit.thread->article(hit.article).number, 1);
  }
}

// A separator hit right at a chunk border is passed over once, and the
// search goes on to an article in a later chunk.
TEST_F(TextSearchTest, GroupSearchPassesOverSeparatorsInEveryChunk) {
  std::vector<std::string> articles;
  // Forty bodies of 1001 bytes make 40040 bytes before any headers, more than two pieces of 16384,
  // with separators spread over all of them.
  for (int i = 0; i < 40; ++i) articles.push_back(article(("Subject " + std::to_string(i)).c_str(), std::string(1000, 'y') + "\n"));
  articles.push_back(article("Last", "at the end\n"));
  ThreadList& list = fileAndOpen(articles);
  ASSERT_GT(groupFileText().size(), 2 * kChunk);
  GroupSearchResult hit = findInGroup(list, 0, pattern("end"));
  ASSERT_TRUE(hit.found());
  EXPECT_EQ(hit.thread->article(hit.article).number, 41);
}

// Continue.

// After a hit in a thread, the next line of the same article comes first,
// then the articles after it.
TEST_F(TextSearchTest, ContinueAfterAThreadHitLooksInTheArticleThenTheThread) {
  // All four articles are in one thread, so the expected order is index 1 line by line, then index
  // 3.
  fileAndOpen({article("Topic", "no\n"), article("Topic", "a pin\nno\nanother pin\n"),
               article("Topic", "no\n"), article("Topic", "last pin\n")});
  Thread* topic = locate(1).first;
  SearchPattern pin = pattern("pin");
  ThreadSearchResult hit = findInThread(*state().currentGroup(), *topic, 0, pin);
  ASSERT_EQ(hit.article, 1);
  auto shown = state().openArticle(*topic, hit.article, noProgress());
  const int line = findInArticle(*shown, -1, pin);
  ASSERT_GE(line, 0);
  const int next = findInArticle(*shown, line, pin);
  ASSERT_GE(next, 0);
  EXPECT_EQ(shown->lineText(next), "another pin");
  // Only when the shown article has no further line does the search move on to the thread, from
  // index 2 here.
  EXPECT_EQ(findInArticle(*shown, next, pin), -1);
  EXPECT_EQ(planContinueSearch(kThreadScope, true, true).step, SearchStep::kThread);
  EXPECT_EQ(findInThread(*state().currentGroup(), *topic, threadSearchStart(*topic, shown.get()), pin).article, 3);
}

TEST(ContinueSearchTest, PlanByScope) {
  // The step depends on whether the thing the scope names is still selected. Without it the step
  // is kNone, but the message stays that of the scope. The article scope has no further step and
  // leaves the message empty, unlike notFoundMessage, which gives "Text not found".
  struct Case {
    SearchScope scope;
    bool threadSelected;
    bool groupSelected;
    SearchStep step;
    std::string_view message;
  } cases[] = {
      {kArticleScope, true, true, SearchStep::kNone, ""},
      {kThreadScope, true, true, SearchStep::kThread, "Text not found in this thread"},
      {kThreadScope, false, true, SearchStep::kNone, "Text not found in this thread"},
      {kGroupScope, true, true, SearchStep::kGroup, "Text not found in this group"},
      {kGroupScope, true, false, SearchStep::kNone, "Text not found in this group"},
  };
  for (const Case& c : cases) {
    ContinuePlan plan = planContinueSearch(c.scope, c.threadSelected, c.groupSelected);
    EXPECT_EQ(plan.step, c.step) << c.scope;
    EXPECT_EQ(plan.notFound, c.message) << c.scope;
  }
  EXPECT_EQ(notFoundMessage(kArticleScope), "Text not found");
  EXPECT_EQ(notFoundMessage(kThreadScope), "Text not found in this thread");
  EXPECT_EQ(notFoundMessage(kGroupScope), "Text not found in this group");
}

}  // namespace
}  // namespace tavik::testing
