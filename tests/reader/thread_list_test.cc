// Threads of a group filed by tavbatch, the kill list and the unread searches.

#include <gtest/gtest.h>

#include "reader/kill_list.h"
#include "reader/progress.h"
#include "reader/thread_list.h"
#include "tests/reader/reader_fixture.h"
#include "tests/support/temp_dir.h"

namespace tavik::testing {
namespace {

// Opens one group over articles that differ mainly in their subjects. threadsOf files them in one
// batch, so the subject at index i belongs to article number i + 1, and the numbers in the tests
// rest on that. misc() finds the group anew on each call, because loadGroups builds a new reader
// state; it may be called only after the groups are loaded.
class ThreadListTest : public ReaderFixture {
 protected:
  void SetUp() override { makeBase({{"misc.test", "misc"}}); }

  // Files articles with these subjects and opens the group.
  ThreadList& threadsOf(const std::vector<const char*>& subjects) {
    std::vector<std::string> articles;
    for (const char* subject : subjects) articles.push_back(article(subject));
    file(articles);
    loadGroups();
    return openGroup("misc.test");
  }
  NewsGroup& misc() { return *state().groupList()->find("misc.test"); }
};

TEST_F(ThreadListTest, OneLeadingReIsIgnoredTwoAreNot) {
  ThreadList& threads = threadsOf({"Modem trouble", "Re: Modem trouble", "RE:Modem trouble",
                                   "re:   Modem trouble", "Re: Re: Modem trouble", "Other topic",
                                   "Re: Re: Modem trouble"});
  // The first four subjects reduce to "Modem trouble", whatever the case of the "Re:" and the
  // blanks after it. Articles 5 and 7 lose one "Re: " and keep the second, so they share a thread
  // named "Re: Modem trouble".
  ASSERT_EQ(threads.count(), 3);
  EXPECT_EQ(threads.at(0)->subject(), "Modem trouble");
  EXPECT_EQ(threads.at(0)->count(), 4);
  EXPECT_EQ(threads.at(1)->subject(), "Re: Modem trouble");
  EXPECT_EQ(threads.at(1)->count(), 2);
  EXPECT_EQ(threads.at(2)->subject(), "Other topic");
  std::vector<int32_t> numbers;
  for (const ArticleRef& ref : threads.at(1)->articles()) numbers.push_back(ref.number);
  EXPECT_EQ(numbers, (std::vector<int32_t>{5, 7}));
  EXPECT_EQ(threads.at(0)->unread(), 4);
  EXPECT_EQ(threads.itemText(0), "   4    4 Modem trouble");
  EXPECT_EQ(state().currentGroup(), &misc());
}

// More subjects than the first table of fingerprints holds: each article
// still finds its own thread after the table has grown.
TEST_F(ThreadListTest, ManySubjectsEachKeepTheirThread) {
  constexpr int kSubjects = 1500;
  auto name = [](int n) {
    std::string text = "Topic ";
    do {
      text += "bcdfghjklm"[n % 10];
      n /= 10;
    } while (n > 0);
    return text;
  };
  std::vector<std::string> articles;
  // The second round repeats every subject with "Re: ", so topic k has the articles k + 1 and k +
  // 1501. By then the table holds all 1500 fingerprints, and each lookup must still lead to the
  // right thread.
  for (int round = 0; round < 2; ++round) {
    for (int k = 0; k < kSubjects; ++k) articles.push_back(article(((round == 0 ? "" : "Re: ") + name(k)).c_str()));
  }
  file(articles);
  loadGroups();
  ThreadList& threads = openGroup("misc.test");
  ASSERT_EQ(threads.count(), kSubjects);
  for (int k = 0; k < kSubjects; ++k) {
    const Thread& thread = *threads.at(k);
    ASSERT_EQ(thread.count(), 2) << k;
    EXPECT_EQ(thread.subject(), name(k));
    EXPECT_EQ(thread.article(0).number, k + 1);
    EXPECT_EQ(thread.article(1).number, k + 1 + kSubjects);
    // The lookup must return the very object in the list, not an equal one.
    EXPECT_EQ(threads.find(thread.fingerprint()), &thread);
  }
}

TEST_F(ThreadListTest, SubjectlessArticlesShareAnEmptyThread) {
  ThreadList& threads = threadsOf({nullptr, "Something", nullptr});
  ASSERT_EQ(threads.count(), 2);
  EXPECT_EQ(threads.at(0)->subject(), "");
  EXPECT_EQ(threads.at(0)->count(), 2);
  // The two counts and the blanks around them take 10 columns, as in "   4    4 ", and an empty
  // subject adds nothing.
  EXPECT_EQ(threads.at(0)->lineWidth(), 10);
}

TEST_F(ThreadListTest, ReadArticlesAreNotCountedUnread) {
  file({article("One"), article("One"), article("Two")});
  // A read list line holds the group's name and the numbers read. It must be in place before
  // loadGroups reads it. With 1 and 3 read, the thread "One" (articles 1 and 2) keeps one unread
  // article, at index 1.
  writeFile(readListPath(), "misc.test 1 3 \r\n");
  loadGroups();
  ThreadList& threads = openGroup("misc.test");
  EXPECT_EQ(threads.at(0)->unread(), 1);
  EXPECT_EQ(threads.at(1)->unread(), 0);
  EXPECT_EQ(threads.at(0)->firstUnread(true), 1);
}

TEST_F(ThreadListTest, KilledThreadStillCountsUnreadAndStaysKilledAcrossSessions) {
  ThreadList& threads = threadsOf({"Spam spam", "Keep", "Re: Spam spam"});
  Thread& spam = *threads.at(0);
  // Killing flags the thread's articles, here 1 and 3, and stores the fingerprint of the subject.
  // It doesn't mark them read, so the unread counts of thread and group stay at 2 and 3.
  spam.kill();
  EXPECT_TRUE(spam.killed());
  EXPECT_TRUE(threads.itemDisabled(0));
  EXPECT_EQ(spam.unread(), 2);
  EXPECT_EQ(misc().unread(), 3);
  EXPECT_EQ(misc().flags(1), kKilledFlag);
  EXPECT_EQ(misc().flags(3), kKilledFlag);
  // Killing twice must not store the fingerprint twice.
  spam.kill();
  EXPECT_EQ(kills().fingerprints().size(), 1u);
  ASSERT_TRUE(kills().save(KillList::killFilePath(settings())));

  const std::string killFile = readFile(base().baseDir() + "tester.kil");
  EXPECT_EQ(killFile, spam.fingerprint().text() + "\r\n");

  loadGroups();  // a fresh session: the flags of the last one are gone
  // The kill list has to be loaded before the group is opened, since the threads get their killed
  // flags from it while they are built.
  ASSERT_TRUE(kills().load(KillList::killFilePath(settings())));
  ThreadList& again = openGroup("misc.test");
  ASSERT_EQ(again.count(), 2);
  EXPECT_TRUE(again.at(0)->killed());
  EXPECT_FALSE(again.at(1)->killed());
  EXPECT_EQ(again.at(0)->unread(), 2);
  EXPECT_EQ(misc().flags(3), kKilledFlag);
  EXPECT_EQ(misc().unread(), 3);
  EXPECT_EQ(again.findNextWithUnread(0), 1) << "killed threads are passed over";

  again.at(0)->revive();
  EXPECT_FALSE(again.at(0)->killed());
  EXPECT_EQ(misc().flags(3), 0);
  EXPECT_TRUE(kills().fingerprints().empty());
  // Reviving a thread that isn't killed changes nothing.
  again.at(0)->revive();
  EXPECT_EQ(misc().flags(3), 0);
}

TEST_F(ThreadListTest, KillFileIsReadUpToTheFirstIncompletePair) {
  TempDir dir;
  // The repeated pair 1 2 counts once, which leaves two fingerprints. "5 x" is no complete pair
  // and ends the reading, so 7 8 is not taken although it is well formed.
  writeFile(dir.file("k"), "1 2\r\n3 4\n1 2\n5 x\n7 8\n");
  KillList list;
  ASSERT_TRUE(list.load(dir.file("k")));
  ASSERT_EQ(list.fingerprints().size(), 2u);
  EXPECT_TRUE(list.contains(HashString(3, 4)));
  EXPECT_FALSE(list.contains(HashString(7, 8)));
  EXPECT_FALSE(list.load(dir.file("missing")));
  {
    // A list built with a path writes itself there when it is destroyed, so the block must close
    // before the file is read. The first number is the largest that 32 unsigned bits hold and must
    // not come out negative.
    KillList persistent(dir.file("p"));
    persistent.add(HashString(4294967295u, 9));
  }
  EXPECT_EQ(readFile(dir.file("p")), "4294967295 9\r\n");
}

TEST_F(ThreadListTest, ThreadMarksKeepGroupAndThreadCounts) {
  ThreadList& threads = threadsOf({"Alpha", "Gamma", "Re: Alpha", "Alpha"});
  Thread& a = *threads.at(0);
  // Marks set through a thread must lower the group's count too: 4 unread less the 3 of "Alpha"
  // leaves 1. Further down the marks are set through the group, and the open threads have to
  // follow.
  a.setBits(kReadFlag);
  EXPECT_EQ(a.unread(), 0);
  EXPECT_EQ(misc().unread(), 1);
  a.clearBits(kReadFlag);
  EXPECT_EQ(a.unread(), 3);
  EXPECT_EQ(misc().unread(), 4);

  misc().setBitsOnAll(kReadFlag);
  EXPECT_EQ(a.unread(), 0);
  EXPECT_EQ(threads.at(1)->unread(), 0);
  misc().clearBitsOnAll(kReadFlag);
  EXPECT_EQ(a.unread(), 3);
  EXPECT_EQ(threads.at(1)->unread(), 1);
}

TEST_F(ThreadListTest, MarkingAnotherGroupLeavesTheOpenThreadsAlone) {
  // This replaces the base from SetUp, since a second group is needed. Both groups hold an article
  // number 1, so marks applied by number alone would reach the wrong threads.
  makeBase({{"misc.test", "misc"}, {"misc.other", "other"}});
  file({article("A"), makeArticle({"From: x@y", "Newsgroups: misc.other", "Subject: O",
                                   "Message-ID: <other@y>"},
                                  "b\n")});
  loadGroups();
  ThreadList& threads = openGroup("misc.test");
  state().groupList()->find("misc.other")->setBitsOnAll(kReadFlag);
  EXPECT_EQ(threads.at(0)->unread(), 1);
}

TEST_F(ThreadListTest, UnreadSearchesFromAPosition) {
  ThreadList& threads = threadsOf({"Alpha", "Gamma", "Alpha", "Delta", "Alpha"});
  Thread& a = *threads.at(0);
  // "Alpha" holds the articles 1, 3 and 5, so reading number 3 leaves a gap at index 1. With false
  // the search starts after the current article and skips to index 2; with true it starts at the
  // beginning.
  misc().setBits(3, kReadFlag);
  a.setCurrent(0);
  EXPECT_EQ(a.firstUnread(false), 2);
  EXPECT_EQ(a.firstUnread(true), 0);
  a.setCurrent(2);
  // The search doesn't wrap round: nothing follows the last article, although earlier ones are
  // unread.
  EXPECT_EQ(a.firstUnread(false), -1);

  threads.at(1)->setBits(kReadFlag);
  ASSERT_TRUE(threads.select(1));
  EXPECT_TRUE(threads.selectNextWithUnread());
  EXPECT_EQ(threads.selected(), 2);
  threads.at(2)->setBits(kReadFlag);
  EXPECT_FALSE(threads.selectNextWithUnread());
  EXPECT_EQ(threads.selected(), 2) << "no thread found: the selection stays";
  // With no thread selected the search begins at the first one.
  threads.unselect();
  EXPECT_TRUE(threads.selectNextWithUnread());
  EXPECT_EQ(threads.selected(), 0);
}

TEST_F(ThreadListTest, OpeningAGroupWithoutArticlesOpensNothing) {
  file({article("A")});
  loadGroups();
  openGroup("misc.test");
  NewsGroup& junk = *state().groupList()->find("junk");
  // A failed open also closes the group that was open before, so no threads remain from misc.test.
  EXPECT_FALSE(state().openGroup(junk, noProgress()));
  EXPECT_EQ(state().threadList(), nullptr);
  EXPECT_EQ(state().currentGroup(), nullptr);
}

TEST_F(ThreadListTest, ShortOrMissingIndexIsFatal) {
  file({article("A"), article("B")});
  const std::string index = base().groupFile("misc", ".cdx");
  std::string records = readFile(index);
  // Without its last 3 bytes the final record is incomplete, and a partial record has to be
  // noticed rather than dropped.
  writeFile(index, records.substr(0, records.size() - 3));
  loadGroups();
  NewsGroup& group = misc();
  // EXPECT_EXIT runs the statement in a child process. The exit ends the child alone, so the same
  // group can be tried again below with one more file missing each time.
  EXPECT_EXIT(state().openGroup(group, noProgress()), ::testing::ExitedWithCode(1),
              "Index file .*misc.cdx is corrupt");
  ::unlink(index.c_str());
  EXPECT_EXIT(state().openGroup(group, noProgress()), ::testing::ExitedWithCode(1),
              "Can't open index file .*misc.cdx");
  ::unlink(base().groupFile("misc").c_str());
  EXPECT_EXIT(state().openGroup(group, noProgress()), ::testing::ExitedWithCode(1),
              "Cannot open news file");
}

// Keeps the last values reported. Both numbers start at -1, which tells "not called" from a
// reported 0.
class RecordingProgress : public Progress {
 public:
  void start(std::string_view title, int32_t range) override {
    this->title = title;
    this->range = range;
  }
  void advance(int32_t value) override { last = value; }
  std::string title;
  int32_t range = -1;
  int32_t last = -1;
};

TEST_F(ThreadListTest, LoadingReportsProgressOverTheArticles) {
  file({article("A"), article("B"), article("C")});
  loadGroups();
  RecordingProgress progress;
  ASSERT_TRUE(state().openGroup(misc(), progress));
  EXPECT_EQ(progress.title, "Loading articles");
  // The range is the last index, not the count: three articles give 2, and the final advance must
  // reach it.
  EXPECT_EQ(progress.range, 2);
  EXPECT_EQ(progress.last, 2);
}

}  // namespace
}  // namespace tavik::testing
