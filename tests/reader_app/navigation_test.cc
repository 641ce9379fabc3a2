// Next unread over the three levels, the article, thread and group moves
// and their messages.

#include <string>
#include <vector>

#include "reader/command_levels.h"
#include "reader/reader_commands.h"
#include "tests/reader_app/reader_app_news.h"
#include "tests/support/temp_dir.h"

namespace tavik::testing {
namespace {

class NavigationTest : public ReaderNewsTest {
 protected:
  // junk; misc.a with Alpha (two articles), Beta, Gamma; misc.done, read
  // already; misc.killed, whose one thread is killed; misc.z with Delta.
  void makeNews() {
    makeBase({{"misc.a", "a"}, {"misc.done", "done"}, {"misc.killed", "killed"}, {"misc.z", "z"}});
    file({post("misc.a", "Alpha", "First alpha.\n"), post("misc.a", "Beta", "Beta body.\n"),
          post("misc.a", "Re: Alpha", "Second alpha.\n"), post("misc.a", "Gamma", "Gamma body.\n"),
          post("misc.done", "Done", "Old news.\n"), post("misc.killed", "Spam", "Buy now.\n"),
          post("misc.z", "Delta", "Delta body.\n")});
    writeFile(readListPath(), "misc.done 1 \r\n");
  }
  void startWithKilledThread() {
    startApp();
    reader().openGroup(*group("misc.killed"));
    threads()->at(0)->kill();
    reader().closeThreadList();
  }
};

struct Level {
  const char* selectedGroup;  // in the group list
  const char* openGroup;      // "" for no thread list
  int selectedThread;         // -2 without a thread list
  const char* article;        // "" without an article window
};

TEST_F(NavigationTest, TabAloneReadsEverythingFromTheGroupListToNoMoreUnreadMessages) {
  makeNews();
  startWithKilledThread();
  const std::vector<Level> steps = {
      {"misc.a", "", -2, ""},  // junk is empty: the next group with unread is selected
      {"misc.a", "misc.a", 0, ""},
      {"misc.a", "misc.a", 0, "Alpha"},
      {"misc.a", "misc.a", 0, "Alpha"},  // Re: Alpha, the second of its thread
      {"misc.a", "misc.a", 1, ""},       // end of thread: Beta selected, not opened
      {"misc.a", "misc.a", 1, "Beta"},
      {"misc.a", "misc.a", 2, ""},
      {"misc.a", "misc.a", 2, "Gamma"},
      // Nothing left in misc.a: misc.done is read, misc.killed still counts
      // its killed article as unread.
      {"misc.killed", "", -2, ""},
      {"misc.killed", "misc.killed", -1, ""},  // opened, but no thread to select
      {"misc.z", "", -2, ""},
      {"misc.z", "misc.z", 0, ""},
      {"misc.z", "misc.z", 0, "Delta"},
  };
  int step = 0;
  for (const Level& level : steps) {
    term().key(kKeyTab);
    term().then([&, step] {
      SCOPED_TRACE("step " + std::to_string(step));
      NewsGroup* selected = selectedGroup();
      ASSERT_NE(selected, nullptr);
      EXPECT_EQ(selected->name(), level.selectedGroup);
      EXPECT_EQ(openGroupName(), level.openGroup) << screen();
      if (level.selectedThread != -1) {
        EXPECT_EQ(selectedThreadIndex(), level.selectedThread);
      }
      EXPECT_EQ(shownSubject(), level.article);
    });
    ++step;
  }
  std::string shot;
  pressAndShoot(kKeyTab, &shot);
  run();
  EXPECT_NE(shot.find("No more unread messages"), std::string::npos) << shot;
  EXPECT_EQ(threads(), nullptr);
  EXPECT_EQ(reader().articleWindow(), nullptr);
  for (const char* name : {"misc.a", "misc.z"}) EXPECT_EQ(group(name)->unread(), 0) << name;
  EXPECT_EQ(group("misc.killed")->unread(), 1);
}

TEST_F(NavigationTest, TabInATrailingThreadGoesBackToItsEarlierUnreadArticle) {
  makeNews();
  startApp();
  term().key(kKeyDown);
  term().key(kKeyEnter);  // misc.a
  term().key(kKeyEnter);  // Alpha, first article
  term().key(keyOf("^N"));  // Re: Alpha, first still unread
  term().key(keyOf("^R"));
  term().key(kKeyTab);
  run();
  // Re: Alpha was the thread's last: the next thread is selected.
  EXPECT_EQ(shownSubject(), "");
  EXPECT_EQ(selectedThreadIndex(), 1);
  EXPECT_EQ(threads()->at(0)->unread(), 1);
}

TEST_F(NavigationTest, NextArticleAtTheVeryEndSaysNoMoreMessagesThenReopensTheLastThread) {
  makeNews();
  startApp();
  term().key(kKeyDown);
  term().key(kKeyEnter);  // misc.a
  term().key(kKeyEnd);
  term().key(kKeyEnter);  // Gamma
  std::string shot;
  pressAndShoot(keyOf("^N"), &shot);
  term().then([&] {
    EXPECT_EQ(reader().articleWindow(), nullptr);
    EXPECT_EQ(selectedThreadIndex(), 2);
  });
  term().key(keyOf("^N"));
  run();
  EXPECT_NE(shot.find("No more messages"), std::string::npos) << shot;
  EXPECT_EQ(shownSubject(), "Gamma");
  EXPECT_EQ(reader().articleWindow()->article().position(), 1);
}

TEST_F(NavigationTest, PreviousArticleLeavesTheThreadThenOpensTheLastArticleAbove) {
  makeNews();
  startApp();
  term().key(kKeyDown);
  term().key(kKeyEnter);
  term().key(kKeyDown);
  term().key(kKeyDown);
  term().key(kKeyEnter);  // Gamma
  term().key(keyOf("^P"));
  term().then([&] {
    EXPECT_EQ(reader().articleWindow(), nullptr);
    EXPECT_EQ(selectedThreadIndex(), 2);
  });
  term().key(keyOf("^P"));  // Beta: one article
  term().key(keyOf("^P"));  // back to the list
  term().key(keyOf("^P"));  // Alpha's last article
  term().then([&] {
    EXPECT_EQ(selectedThreadIndex(), 0);
    ASSERT_NE(reader().articleWindow(), nullptr);
    EXPECT_EQ(reader().articleWindow()->article().position(), 2);
  });
  // Above the first thread there is nothing.
  std::string shot;
  term().key(keyOf("^P"));  // Alpha's first article
  term().key(keyOf("^P"));  // the list
  pressAndShoot(keyOf("^P"), &shot);
  run();
  EXPECT_NE(shot.find("No more messages"), std::string::npos) << shot;
}

TEST_F(NavigationTest, ThreadMovesOpenTheFirstArticleOfTheTargetKeptInsideTheList) {
  makeNews();
  startApp();
  term().key(kKeyDown);
  term().key(kKeyEnter);  // misc.a, Alpha selected
  struct Move {
    const char* key;
    const char* subject;
  };
  const Move moves[] = {{"AltN", "Beta"},  {"AltL", "Gamma"}, {"AltN", "Gamma"},
                        {"AltF", "Alpha"}, {"AltP", "Alpha"}, {"AltN", "Beta"}};
  for (const Move& move : moves) {
    term().key(keyOf(move.key));
    term().then([&] {
      EXPECT_EQ(shownSubject(), move.subject) << move.key;
      ASSERT_NE(reader().articleWindow(), nullptr);
      EXPECT_EQ(reader().articleWindow()->article().position(), 1);
    });
  }
  run();
}

TEST_F(NavigationTest, GroupMovesOpenTheTargetGroupAndAnEmptyOneOpensNothing) {
  makeNews();
  startApp();
  term().key(keyOf("F3"));  // from junk to misc.a
  term().then([&] { EXPECT_EQ(openGroupName(), "misc.a"); });
  term().key(keyOf("F3"));
  term().then([&] { EXPECT_EQ(openGroupName(), "misc.done"); });
  term().key(keyOf("ShF3"));
  term().key(keyOf("ShF3"));  // junk has no articles
  term().then([&] {
    EXPECT_EQ(openGroupName(), "");
    EXPECT_EQ(groupList().selected(), 0);
  });
  term().then([&] { lastGroup("Last"); });
  run();
  EXPECT_EQ(openGroupName(), "misc.z");
  EXPECT_EQ(groupList().selected(), groupList().count() - 1);
}

TEST_F(NavigationTest, NextUnreadOpensAGroupOfKilledThreadsThenPassesItOn) {
  makeNews();
  startWithKilledThread();
  term().key(kKeyDown);
  term().key(kKeyDown);
  term().key(kKeyDown);  // misc.killed
  term().key(kKeyTab);
  term().then([&] {
    EXPECT_EQ(openGroupName(), "misc.killed");
    EXPECT_EQ(shownSubject(), "");
  });
  term().key(kKeyTab);
  run();
  EXPECT_EQ(openGroupName(), "");
  EXPECT_EQ(selectedGroup()->name(), "misc.z");
}

TEST(CommandTargets, RelativeMovesAreKeptInsideTheList) {
  struct Case {
    int selected, delta, count, target;
  };
  for (const Case& c : {Case{0, 1, 3, 1}, Case{2, 1, 3, 2}, Case{0, -1, 3, 0}, Case{2, -2, 3, 0},
                        Case{1, 3, 3, 2}, Case{-1, 1, 3, 0}, Case{-1, 0, 0, 0}, Case{0, 0, 0, -1}}) {
    EXPECT_EQ(clampedTarget(c.selected, c.delta, c.count), c.target)
        << c.selected << " " << c.delta << " " << c.count;
  }
}

}  // namespace
}  // namespace tavik::testing
