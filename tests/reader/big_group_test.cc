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

class BigGroupTest : public ReaderFixture {
 protected:
  // count articles for big.group; with oneSubject all in one thread.
  void fileArticles(int count, bool oneSubject) {
    makeBase({{"big.group", "big"}});
    std::vector<std::string> articles;
    articles.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      const std::string subject = oneSubject ? "Same" : "Subject " + std::to_string(i);
      articles.push_back("Newsgroups: big.group\nSubject: " + subject + "\nMessage-ID: <" + std::to_string(i) +
                         "@big>\n\nx\n");
    }
    file(articles);
  }
  NewsGroup& big() { return *state().groupList()->find("big.group"); }
};

TEST_F(BigGroupTest, EveryArticleIsListedMarkedAndItsReadMarkKept) {
  fileArticles(33000, false);
  loadGroups();
  EXPECT_EQ(big().count(), 33000);
  EXPECT_EQ(big().unread(), 33000);
  ThreadList& threads = openGroup("big.group");
  int32_t listed = 0;
  for (int32_t i = 0; i < threads.count(); ++i) listed += threads.at(i)->count();
  EXPECT_EQ(listed, 33000);
  for (int32_t n : {1, 32767, 32768, 33000}) big().setBits(n, kReadFlag);
  ASSERT_EQ(state().groupList()->writeReadList(), "");

  loadGroups();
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
  EXPECT_EQ(thread.article(32999).number, 33000);
  thread.setBits(kReadFlag);
  EXPECT_EQ(big().unread(), 0);
}

TEST_F(BigGroupTest, AMailboxPastSixteenBitsOfMessagesIsIndexedWhole) {
  makeBase({});
  std::string mbox;
  for (int i = 0; i < 33000; ++i) {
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

}  // namespace
}  // namespace tavik::testing
