// A group and a thread past the 16-bit counts of older versions in the
// reader: listed, threaded, marked, and the read list written and read back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader/group_list.h"
#include "reader/news_group.h"
#include "reader/thread.h"
#include "reader/thread_list.h"
#include "reader/users_mail.h"
#include "tests/reader/reader_fixture.h"

namespace tavik::testing {
namespace {

// Drives the reader with 33000 articles or messages, and once with a mail of over twenty
// megabytes, to show that counts, article numbers and lengths come through uncut. The news tests
// file their articles before loadGroups, because the groups take their counts from the base at
// that point. The mail tests write the mailbox file themselves and find its group as Mail-tester.
// Marks go in through a group or a thread, out through writeReadList, and are checked after a
// second load.
class BigGroupTest : public ReaderFixture {
 protected:
  // count articles for big.group; with oneSubject all in one thread.
  void fileArticles(int count, bool oneSubject) {
    makeBase({{"big.group", "big"}});
    std::vector<std::string> articles;
    articles.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      const std::string subject = oneSubject ? "Same" : "Subject " + std::to_string(i);
      // The Message-ID carries the index in both modes, so articles that share the subject "Same"
      // are still different articles.
      articles.push_back("Newsgroups: big.group\nSubject: " + subject + "\nMessage-ID: <" + std::to_string(i) +
                         "@big>\n\nx\n");
    }
    file(articles);
  }
  // Looks the group up at each call, so it follows the list that the latest loadGroups built. find
  // gives null for a name not in the list, so the groups must be loaded first.
  NewsGroup& big() { return *state().groupList()->find("big.group"); }
};

TEST_F(BigGroupTest, EveryArticleIsListedMarkedAndItsReadMarkKept) {
  fileArticles(33000, false);
  loadGroups();
  EXPECT_EQ(big().count(), 33000);
  EXPECT_EQ(big().unread(), 33000);
  ThreadList& threads = openGroup("big.group");
  int32_t listed = 0;
  // Summing over the threads leaves open how the subjects are grouped; only a lost or doubled
  // article changes the total.
  for (int32_t i = 0; i < threads.count(); ++i) listed += threads.at(i)->count();
  EXPECT_EQ(listed, 33000);
  // 1 and 33000 are the ends of the group, 32767 and 32768 the two sides of the signed 16-bit
  // limit.
  for (int32_t n : {1, 32767, 32768, 33000}) big().setBits(n, kReadFlag);
  ASSERT_EQ(state().groupList()->writeReadList(), "");

  loadGroups();
  // 33000 articles less the four marked ones.
  EXPECT_EQ(big().unread(), 32996);
  for (int32_t n : {1, 32767, 32768, 33000}) EXPECT_EQ(big().flags(n), kReadFlag) << n;
  EXPECT_EQ(big().flags(32769), 0);
}

TEST_F(BigGroupTest, AThreadHoldsMoreThanSixteenBitsOfArticles) {
  fileArticles(33000, true);
  loadGroups();
  ThreadList& threads = openGroup("big.group");
  ASSERT_EQ(threads.count(), 1);
  Thread& thread = *threads.at(0);
  EXPECT_EQ(thread.count(), 33000);
  EXPECT_EQ(thread.unread(), 33000);
  // Thread positions count from 0 and article numbers from 1, so the last position, 32999, holds
  // article 33000.
  EXPECT_EQ(thread.article(32999).number, 33000);
  thread.setBits(kReadFlag);
  EXPECT_EQ(big().unread(), 0);
}

TEST_F(BigGroupTest, AMailboxPastSixteenBitsOfMessagesIsIndexedWhole) {
  makeBase({});
  std::string mbox;
  for (int i = 0; i < 33000; ++i) {
    // Odd i get a Status line with R and count as read, which leaves the 16500 even ones unread.
    mbox += "From a@b Sun Jan  3 08:00:00 2027\nFrom: a@b\nSubject: m" + std::to_string(i) +
            (i % 2 ? "\nStatus: RO" : "") + "\n\nbody\n\n";
  }
  writeFile(base().root() + "spool/mail/tester.txt", mbox);
  loadGroups();
  NewsGroup* mail = state().groupList()->find("Mail-tester");
  ASSERT_NE(mail, nullptr);
  EXPECT_EQ(mail->count(), 33000);
  EXPECT_EQ(mail->unread(), 16500);
  mail->setBits(33000, kDeletedFlag);
  ASSERT_EQ(state().groupList()->writeReadList(true), "");
  stopReader();
  loadGroups();
  mail = state().groupList()->find("Mail-tester");
  ASSERT_NE(mail, nullptr);
  EXPECT_EQ(mail->count(), 32999);
}

// A message past the index record's 24 bits of length: one message, shown,
// purged and saved whole.
TEST_F(BigGroupTest, AMailOfTwentyMegabytesIsOneMessageShownAndPurgedWhole) {
  makeBase({});
  std::string body;
  // Stops at the first line that brings the body to 20971520 bytes or more, past the 16777216 that
  // 24 bits can count.
  for (int i = 0; body.size() < 20u * 1024 * 1024; ++i) body += "line " + std::to_string(i) + " of a long mail\n";
  const std::string big = "From a@b Sun Jan  3 08:00:00 2027\nFrom: a@b\nSubject: Big\n\n" + body + "\n";
  const std::string small = "From c@d Sun Jan  3 08:00:01 2027\nFrom: c@d\nSubject: Small\n\nshort\n\n";
  const std::string mailbox = base().root() + "spool/mail/tester.txt";
  // A small message on each side of the big one shows a wrong start or length at once, as it would
  // spill into a neighbour.
  writeFile(mailbox, small + big + small);
  loadGroups();
  NewsGroup* mail = state().groupList()->find("Mail-tester");
  ASSERT_NE(mail, nullptr);
  ASSERT_EQ(mail->count(), 3);
  ThreadList& threads = openGroup("Mail-tester");
  const Thread* bigThread = nullptr;
  // The thread is searched for by subject, so the test does not depend on the order in which
  // threads are listed.
  for (int32_t i = 0; i < threads.count(); ++i) {
    if (threads.at(i)->subject() == "Big") bigThread = threads.at(i);
  }
  ASSERT_NE(bigThread, nullptr);
  const ArticleRef& article = bigThread->article(0);
  ArticleTextBlock text = mail->readArticle(article.entry);
  ASSERT_NE(text.text, nullptr);
  EXPECT_EQ(text.alert, "");
  // Compared without gtest's diff, which would take minutes over 20 MB.
  const std::string shown(text.text.get(), static_cast<std::size_t>(text.length));
  EXPECT_EQ(shown.size(), big.size());
  EXPECT_TRUE(shown == big) << shown.substr(shown.size() - 40);

  // The first small message goes at the purge; the big one stays whole.
  mail->setBits(1, kDeletedFlag);
  // bigThread and article refer into the thread list, so nothing after this call may use them.
  state().closeThreadList();
  ASSERT_EQ(state().groupList()->writeReadList(true), "");
  stopReader();
  const std::string after = readFile(mailbox);
  EXPECT_EQ(after.size(), big.size() + small.size());
  EXPECT_TRUE(after == big + small);
  loadGroups();
  EXPECT_EQ(state().groupList()->find("Mail-tester")->count(), 2);
}

}  // namespace
}  // namespace tavik::testing
