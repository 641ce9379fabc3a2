// Marks on threads and groups with their questions, and the delete marks
// that only mail groups take.

#include <string>

#include "reader/command_levels.h"
#include "reader/reader_commands.h"
#include "tests/reader_app/reader_app_news.h"

namespace tavik::testing {
namespace {

class MarkingTest : public ReaderNewsTest {
 protected:
  // misc.a: Alpha (two articles), Beta (one).
  void makeNews() {
    makeBase({{"misc.a", "a"}});
    file({post("misc.a", "Alpha", "First alpha.\n"), post("misc.a", "Beta", "Beta body.\n"),
          post("misc.a", "Re: Alpha", "Second alpha.\n")});
    startApp();
    term().key(kKeyDown);
    term().key(kKeyEnter);  // misc.a, Alpha selected
  }
  Thread& thread(int index) { return *threads()->at(index); }
};

TEST_F(MarkingTest, ThreadMarksAskOnlyForThreadsOfMoreThanOneArticle) {
  makeNews();
  std::string asked;
  // Beta: one unread article, marked and unmarked without a question.
  term().key(kKeyDown);
  term().key(keyOf("AltR"));
  term().then([&] {
    EXPECT_EQ(thread(1).unread(), 0);
    EXPECT_EQ(rowWith("Mark whole thread"), -1) << screen();
  });
  term().key(keyOf("AltU"));
  term().then([&] {
    EXPECT_EQ(thread(1).unread(), 1);
    EXPECT_EQ(rowWith("Mark whole thread"), -1) << screen();
  });
  // Alpha: two unread; No keeps them, Yes marks both.
  term().key(kKeyUp);
  pressAndShoot(keyOf("AltR"), &asked, kKeyEsc);
  term().then([&] {
    EXPECT_NE(asked.find("Mark whole thread as read"), std::string::npos) << asked;
    EXPECT_NE(asked.find("Yes"), std::string::npos);
    EXPECT_EQ(thread(0).unread(), 2);
  });
  pressAndShoot(keyOf("AltR"), &asked);
  term().then([&] {
    EXPECT_EQ(thread(0).unread(), 0);
    EXPECT_EQ(group("misc.a")->unread(), 1);
  });
  // With nothing unread a two-article thread still asks before unmarking.
  pressAndShoot(keyOf("AltU"), &asked);
  run();
  EXPECT_NE(asked.find("Mark whole thread as unread"), std::string::npos) << asked;
  EXPECT_EQ(thread(0).unread(), 2);
  EXPECT_EQ(group("misc.a")->unread(), 3);
}

TEST_F(MarkingTest, ThreadReadWithOneUnreadLeftMarksAtOnceAndTheShownTitleFollows) {
  makeNews();
  term().key(kKeyEnter);  // Alpha's first article
  term().key(keyOf("^R"));
  term().key(keyOf("^N"));  // the second, still unread
  term().key(keyOf("AltR"));
  run();
  EXPECT_EQ(rowWith("Mark whole thread"), -1) << screen();
  EXPECT_EQ(thread(0).unread(), 0);
  EXPECT_NE(rowWith("R:Alpha"), -1) << screen();
}

TEST_F(MarkingTest, GroupMarksAskAndReachTheOpenThreadList) {
  makeNews();
  std::string asked;
  // misc.a stays selected in the group list under its open thread list.
  term().then([&] { readGroup("mark Read"); });
  term().key(kKeyEsc);  // "~No"
  term().then([&] {
    EXPECT_EQ(group("misc.a")->unread(), 3);
    readGroup("mark Read");
  });
  term().then([&] { asked = screen(); });
  term().key(kKeyEnter);
  term().then([&] {
    EXPECT_NE(asked.find("Mark whole group as read"), std::string::npos) << asked;
    EXPECT_EQ(group("misc.a")->unread(), 0);
    EXPECT_EQ(thread(0).unread(), 0);
    EXPECT_EQ(thread(1).unread(), 0);
    unreadGroup("mark Unread");
  });
  term().then([&] { asked = screen(); });
  term().key(kKeyEnter);
  run();
  EXPECT_NE(asked.find("Mark whole group as unread"), std::string::npos) << asked;
  EXPECT_EQ(group("misc.a")->unread(), 3);
  EXPECT_EQ(thread(0).unread(), 2);
}

TEST_F(MarkingTest, DeleteMarksWorkOnlyInADeletableGroup) {
  makeNews();
  term().key(kKeyEnter);  // Alpha's first article
  term().key(keyOf("^D"));
  term().then([&] {
    EXPECT_EQ(group("misc.a")->flags(1) & kDeletedFlag, 0);
    EXPECT_NE(rowWith("U:Alpha"), -1) << screen();
    // What a mail group does when it builds its threads.
    reader().state().setDeletableGroup(group("misc.a"));
  });
  term().key(keyOf("^D"));
  term().then([&] {
    EXPECT_EQ(group("misc.a")->flags(1) & kDeletedFlag, kDeletedFlag);
    EXPECT_NE(rowWith("D:Alpha"), -1) << screen();
  });
  term().key(keyOf("AltD"));
  term().key('y');  // the question of a thread of two (below)
  term().then([&] { EXPECT_EQ(group("misc.a")->flags(3) & kDeletedFlag, kDeletedFlag); });
  term().then([&] { undeleteThread("undeleTe"); });
  run();
  EXPECT_EQ(group("misc.a")->flags(1) & kDeletedFlag, 0);
  EXPECT_EQ(group("misc.a")->flags(3) & kDeletedFlag, 0);
  EXPECT_EQ(reader().articleWindow()->article().title(), "U:Alpha");
}

struct DeleteAnswer {
  const char* name;
  uint16_t key;
  uint8_t flags;  // of both articles of Alpha afterwards
};

class ThreadDeleteTest : public MarkingTest, public ::testing::WithParamInterface<DeleteAnswer> {};

// Deleting a whole thread names the number of its messages and needs a
// "~Yes": Enter and Esc keep them.
TEST_P(ThreadDeleteTest, ThreadOfTwoAsksWithNoTheDefault) {
  makeNews();
  term().key(kKeyHome);  // Alpha
  term().then([&] { reader().state().setDeletableGroup(group("misc.a")); });
  std::string asked;
  pressAndShoot(keyOf("AltD"), &asked, GetParam().key);
  run();
  EXPECT_NE(asked.find("Delete all 2 messages"), std::string::npos) << asked;
  EXPECT_NE(asked.find("of this thread ?"), std::string::npos) << asked;
  EXPECT_EQ(group("misc.a")->flags(1) & kDeletedFlag, GetParam().flags);
  EXPECT_EQ(group("misc.a")->flags(3) & kDeletedFlag, GetParam().flags);
  EXPECT_EQ(rowWith("Delete all"), -1) << screen();
}

INSTANTIATE_TEST_SUITE_P(Answers, ThreadDeleteTest,
                         ::testing::Values(DeleteAnswer{"Enter", kKeyEnter, 0},
                                           DeleteAnswer{"Esc", kKeyEsc, 0},
                                           DeleteAnswer{"No", 'n', 0},
                                           DeleteAnswer{"Yes", 'y', kDeletedFlag}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MarkingTest, ThreadOfOneIsDeletedWithoutAQuestion) {
  makeNews();
  term().key(kKeyDown);  // Beta
  term().then([&] { reader().state().setDeletableGroup(group("misc.a")); });
  term().key(keyOf("AltD"));
  run();
  EXPECT_EQ(rowWith("Delete all"), -1) << screen();
  EXPECT_EQ(group("misc.a")->flags(2) & kDeletedFlag, kDeletedFlag);
}

}  // namespace
}  // namespace tavik::testing
