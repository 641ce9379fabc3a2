// The reader on the in-memory terminal: start-up screen, opening groups and
// articles, the article view, and what survives an exit.

#include <string>

#include "common/program_info.h"
#include "platform/terminal_keys.h"
#include "reader/article_text.h"
#include "reader/article_window.h"
#include "reader/reader_commands.h"
#include "reader/thread_list.h"
#include "tests/reader_app/app_fixture.h"
#include "tests/support/batch_generator.h"
#include "tests/support/temp_dir.h"
#include "ui/key_names.h"

namespace tavik::testing {
namespace {

// Drives the reader with a script of keys and clicks queued on an in-memory terminal, then checks
// the painted cells and the model behind them. A test files articles in a news base, calls
// startApp, queues its input and calls run, which works through the queue. Callbacks given to
// term().then run at their place in that queue, so they see states that later keys change. Tests
// of saved data call stopApp and startApp again on the same base, so the second session knows only
// what the first left on disk.
constexpr uint16_t kAltE = 0x1200;
constexpr uint16_t kAltK = 0x2500;
constexpr uint16_t kAltA = 0x1e00;

class ReaderAppTest : public AppFixture {
 protected:
  // misc.test with three threads: "Alpha" (two articles, one a "Re:"),
  // "Beta" and "Gamma"; an empty misc.empty.
  void makeNews(const std::string& extraIni = "") {
    makeBase({{"misc.empty", "empty"}, {"misc.test", "test"}}, extraIni);
    // Filing order gives the article numbers: Alpha 1, Beta 2, "Re: Alpha" 3, Gamma 4. The thread
    // Alpha thus holds 1 and 3, which the read-list tests rely on.
    file({article("Alpha", "First alpha.\n"), article("Beta", "The beta body.\n"),
          article("Re: Alpha", "Second alpha.\n"), article("Gamma", "Gamma text.\n")});
  }
  // Enter on the group list's misc.test row.
  void openTestGroup() {
    // The list starts on junk, which is there without being passed to makeBase, so two Downs pass
    // misc.empty and reach misc.test. Tests whose base has only misc.test need one Down.
    term().key(kKeyDown);
    term().key(kKeyDown);
    term().key(kKeyEnter);
  }
};

TEST_F(ReaderAppTest, StartsWithMenuBarToolBarAndGroupLines) {
  makeNews();
  startApp();
  run();
  // rfind with position 0 can match only at the start of the row, so this is a prefix test.
  EXPECT_EQ(row(0).rfind("Article Thread Group Search Write article Options Exit Help", 0), 0u)
      << screen();
  EXPECT_NE(row(0).find("F10 for menu"), std::string::npos);
  EXPECT_EQ(row(1).rfind("[->] [>>] [<<] [Art?] [MkRd] [Kill] [Th?] [Grp?] [??] [Mail] "
                         "[Comment] [Post] ",
                         0),
            0u)
      << row(1);
  EXPECT_NE(row(2).find("News Groups"), std::string::npos);
  // Zero counts are blanks: junk and misc.empty show neither number.
  EXPECT_EQ(row(3, 1, 16), "          junk  ");
  EXPECT_EQ(row(4, 1, 20), "          misc.empty");
  // From column 1: unread count in 4 cells, total in 5, a blank, then the name, so 10 + 9 = 19
  // cells are compared. Reading an article lowers only the first number.
  EXPECT_EQ(row(5, 1, 19), "   4    4 misc.test");
}

TEST_F(ReaderAppTest, OpeningAGroupShowsThreadsBySubjectWithOneReIgnored) {
  makeNews();
  startApp();
  openTestGroup();
  run();
  ASSERT_NE(reader().threadListView(), nullptr) << screen();
  int title = rowWith("Thread List");
  ASSERT_EQ(title, 2) << screen();
  // "Re: Alpha" joins Alpha, hence 2 of 2, and four articles make three threads. Threads stand in
  // the order of their first articles.
  EXPECT_EQ(row(3, 5, 15), "   2    2 Alpha") << screen();
  EXPECT_EQ(row(4, 5, 14), "   1    1 Beta");
  EXPECT_EQ(row(5, 5, 15), "   1    1 Gamma");
  EXPECT_EQ(reader().state().threadList()->count(), 3);
}

TEST_F(ReaderAppTest, OpeningAnEmptyGroupClosesTheThreadListAndOpensNothing) {
  makeNews();
  startApp();
  openTestGroup();
  term().key(kKeyEsc);  // back to the group list
  // The selection is still on misc.test, so one Up reaches misc.empty.
  term().key(kKeyUp);
  term().key(kKeyEnter);  // misc.empty
  run();
  EXPECT_EQ(reader().threadListView(), nullptr);
  EXPECT_EQ(reader().state().currentGroup(), nullptr);
  EXPECT_EQ(rowWith("Thread List"), -1) << screen();
}

TEST_F(ReaderAppTest, ArticleWindowShowsHeaderLinesTitleAndBody) {
  makeNews();
  startApp();
  openTestGroup();
  term().key(kKeyEnter);
  run();
  ArticleWindow* window = reader().articleWindow();
  ASSERT_NE(window, nullptr) << screen();
  EXPECT_EQ(row(2).rfind("Group: misc.test", 0), 0u) << screen();
  EXPECT_NE(row(2).find("Art:     1 of 2"), std::string::npos) << row(2);
  // The text is 40 characters long and 40 blanks fill the 80 columns, so the equality also shows
  // that nothing else stands on this row.
  EXPECT_EQ(row(3), std::string("From: someone@example.org at  ** none **").append(40, ' '));
  EXPECT_NE(row(4).find("U:Alpha"), std::string::npos) << row(4);
  // The body is on top, the header above the window.
  EXPECT_EQ(row(5, 1, 12), "First alpha.") << screen();
  EXPECT_EQ(rowWith("Message-ID:"), -1);
}

TEST_F(ReaderAppTest, EnterMarksTheArticleReadAndMovesToTheNext) {
  makeNews();
  startApp();
  openTestGroup();
  term().key(kKeyEnter);
  // The first Enter only opens article 1; this one marks it read and goes to article 3, the next
  // in the thread. Article 3 is shown but still unread, so the group keeps 4 - 1 = 3 unread and
  // the thread 2 - 1 = 1.
  term().key(kKeyEnter);
  run();
  ASSERT_NE(reader().articleWindow(), nullptr);
  EXPECT_EQ(row(5, 1, 13), "Second alpha.") << screen();
  EXPECT_NE(row(2).find("Art:     2 of 2"), std::string::npos);
  NewsGroup* group = reader().state().currentGroup();
  EXPECT_EQ(group->unread(), 3);
  EXPECT_EQ(reader().state().threadList()->at(0)->unread(), 1);
}

TEST_F(ReaderAppTest, EscClosesTheArticleThenTheThreadList) {
  makeNews();
  startApp();
  openTestGroup();
  term().key(kKeyEnter);
  term().key(kKeyEsc);
  // Runs between the two Escs, so a first Esc that closed both windows would fail here.
  term().then([&] {
    EXPECT_EQ(reader().articleWindow(), nullptr);
    EXPECT_NE(reader().threadListView(), nullptr);
  });
  term().key(kKeyEsc);
  run();
  EXPECT_EQ(reader().threadListView(), nullptr);
  EXPECT_EQ(reader().state().threadList(), nullptr);
  EXPECT_EQ(rowWith("Thread List"), -1) << screen();
  EXPECT_NE(rowWith("News Groups"), -1);
}

TEST_F(ReaderAppTest, ReadListIsWrittenByExitProgramAndReadBack) {
  makeNews();
  startApp();
  openTestGroup();
  term().key(kKeyEnter);
  term().key(kKeyEnter);  // article 1 read, on to article 3
  term().key(kAltE);
  term().key('E');  // "~Exit program"
  run();
  EXPECT_EQ(reader().exitStatus, 0);
  stopApp();
  // One CRLF line per group: the name, a blank, then the articles read. Groups with nothing read
  // keep their line, and article 3, open at the exit, is not listed.
  EXPECT_EQ(readFile(readListPath()), "junk \r\nmisc.empty \r\nmisc.test 1 \r\n");

  startApp();
  run();
  EXPECT_EQ(row(5, 1, 19), "   3    4 misc.test") << screen();
}

TEST_F(ReaderAppTest, AnEndRequestInAMenuSavesTheSessionAsQuickExitDoes) {
  makeNews();
  startApp();
  application->onEndRequest = endSessionOnRequest;
  openTestGroup();
  term().key(kKeyEnter);
  term().key(kKeyEnter);  // article 1 read
  term().key(kAltE);      // the Exit menu is open when the signal comes
  // Queued after Alt+E, so the request arrives while the menu is waiting for a key. No answer key
  // follows: the session has to end without asking anything.
  term().endRequest();
  run();
  EXPECT_EQ(reader().exitStatus, 0);
  stopApp();
  EXPECT_EQ(readFile(readListPath()), "junk \r\nmisc.empty \r\nmisc.test 1 \r\n");
}

TEST_F(ReaderAppTest, ExitWithoutSavingKeepsTheReadListButTheKillListSurvives) {
  makeNews();
  startApp();
  openTestGroup();
  term().key(kKeyDown);  // Beta
  term().key(kAltK);     // Thread/Kill
  // Killing leaves the selection on Beta, so one Up is enough to return to Alpha.
  term().key(kKeyUp);
  term().key(kKeyEnter);  // read an article of Alpha
  // Marks the article read, so that there is a change for the exit to throw away.
  term().key(kKeyEnter);
  term().key(kAltE);
  term().key('X');  // "e~Xit without saving index"
  run();
  EXPECT_EQ(reader().exitStatus, 0);
  stopApp();
  // The base is new and no earlier session saved, so a discarded read list means no file at all.
  EXPECT_FALSE(fileExists(readListPath()));

  startApp();
  openTestGroup();
  run();
  ThreadList* threads = reader().state().threadList();
  ASSERT_NE(threads, nullptr);
  EXPECT_TRUE(threads->at(1)->killed());
  EXPECT_FALSE(threads->at(0)->killed());
  // A killed thread is drawn in the disabled colour (index 1); Alpha above
  // it is selected, Gamma below is plain.
  int y = rowWith("Beta");
  ASSERT_GE(y, 0);
  // Column 8 lies in the unread count, whose 4 cells begin at column 5.
  EXPECT_EQ(term().attribute(8, y), ColorDefault[1]) << screen();
  EXPECT_EQ(term().attribute(8, y + 1), ColorDefault[0]);
}

TEST_F(ReaderAppTest, WordWrapAndShiftDownInTheArticleView) {
  makeBase({{"misc.test", "test"}}, "WordWrap = 10\r\n");
  std::string body;
  // Forty more lines make the article longer than the window, so there is something to scroll.
  for (int i = 0; i < 40; ++i) body += "line " + std::to_string(i) + "\n";
  file({article("Long", "abcd efgh ijkl\n" + body)});
  startApp();
  term().key(kKeyDown);
  term().key(kKeyEnter);
  term().key(kKeyEnter);
  term().then([&] {
    // At width 10 the line breaks after "abcd efgh ", blank included, and "ijkl" gets a row of its
    // own. Shift+Down then scrolls by one such wrapped row, not by a whole line of the article.
    EXPECT_EQ(row(5, 1, 10), "abcd efgh ") << screen();
    EXPECT_EQ(row(6, 1, 10), "ijkl      ");
  });
  term().key(kKeyDown, kShiftLeft);
  run();
  EXPECT_EQ(row(5, 1, 10), "ijkl      ") << screen();
  ArticleWindow* window = reader().articleWindow();
  ASSERT_NE(window, nullptr);
  // The selection stays on a line in view.
  EXPECT_GE(window->view().selected, window->view().top);
}

TEST_F(ReaderAppTest, SidewaysScrollingMovesTheTextAndCtrlHomeReturns) {
  makeBase({{"misc.test", "test"}});
  // END occupies columns 100 to 102 of the line, beyond an 80-column screen until the view scrolls
  // sideways.
  file({article("Wide", std::string(100, 'x') + "END\n")});
  startApp();
  term().key(kKeyDown);
  term().key(kKeyEnter);
  term().key(kKeyEnter);
  term().key(kKeyRight);
  term().key(kKeyRight);
  term().then([&] { EXPECT_EQ(reader().articleWindow()->article().hScroll(), 2); });
  term().key(kKeyCtrlEnd);
  term().then([&] { EXPECT_NE(row(5).find("END"), std::string::npos) << screen(); });
  term().key(kKeyCtrlHome);
  run();
  EXPECT_EQ(reader().articleWindow()->article().hScroll(), 0);
  EXPECT_EQ(row(5).find("END"), std::string::npos);
}

TEST_F(ReaderAppTest, Rot13CommandRotatesTheShownBody) {
  makeBase({{"misc.test", "test"}});
  file({article("Secret", "Uryyb jbeyq.\n")});
  startApp();
  term().key(kKeyDown);
  term().key(kKeyEnter);
  term().key(kKeyEnter);
  term().key(kAltA);
  term().key('1');  // "ROT~13"
  run();
  EXPECT_EQ(row(5, 1, 12), "Hello world.") << screen();
}

TEST_F(ReaderAppTest, ArticleMenuHasThirteenItemsWithoutUserPrograms) {
  makeNews();
  startApp();
  term().key(kAltA);
  run();
  int top = rowWith("neXt unread");
  ASSERT_GT(top, 0) << screen();
  // Thirteen items occupy rows top to top + 12, so ROT13 has to be the last before the frame.
  EXPECT_NE(row(top + 12).find("ROT13"), std::string::npos) << screen();
  EXPECT_EQ(row(top + 13).find("ROT13"), std::string::npos);
  EXPECT_NE(row(top + 13).find("\xc0\xc4"), std::string::npos) << screen();  // the bottom frame
}

TEST_F(ReaderAppTest, UserProgramLinesBecomeArticleMenuItemsAfterRot13) {
  // The second line has one quoted string where the others have a title and a command, so it
  // yields no item and two programs remain. A bracketed third field, as in "[Grep]", makes a tool
  // bar button.
  makeNews("Article/User option = \"~Wc\" \"wc %s\" AltW\r\n"
           "Article/User option = \"only one\"\r\n"
           "Article/User option = \"~Grep\" \"grep x %s\" \"[Grep]\"\r\n");
  startApp();
  term().key(kAltA);
  run();
  int top = rowWith("neXt unread");
  ASSERT_GT(top, 0) << screen();
  EXPECT_NE(row(top + 13).find("Wc"), std::string::npos) << screen();
  EXPECT_NE(row(top + 14).find("Grep"), std::string::npos) << screen();
  // Past the screen's edge: the row is wider than 80 columns.
  ASSERT_FALSE(options().toolBarCommands().empty());
  EXPECT_EQ(options().toolBarCommands().back()->caption(), "[Grep]");
  EXPECT_EQ(options().userOptions().programs().size(), 2u);
}

TEST_F(ReaderAppTest, ContinueProgramClosesTheMenuAndChangesNothing) {
  makeNews();
  startApp();
  term().key(kAltE);
  term().key('C');
  run();
  EXPECT_EQ(rowWith("Continue program"), -1) << screen();
  // The exit commands set 0; -1 shows that none of them ran.
  EXPECT_EQ(reader().exitStatus, -1);
  EXPECT_NE(rowWith("News Groups"), -1);
}

TEST_F(ReaderAppTest, ToolButtonRunsItsCommandAndLeavesTheFocusInTheThreadList) {
  makeNews();
  startApp();
  openTestGroup();
  term().key(kKeyDown);  // Beta
  // The buttons before it take 3 * 5 + 2 * 7 = 29 cells with their blanks, so the click at column
  // 30 falls inside [Kill]. A change to the tool bar's order or captions moves this target.
  term().then([&] { EXPECT_EQ(row(1).find("[Kill]"), 29u); });
  term().click(30, 1);
  term().key(kKeyDown);  // still the thread list's key
  run();
  ThreadList* threads = reader().state().threadList();
  ASSERT_NE(threads, nullptr);
  EXPECT_TRUE(threads->at(1)->killed()) << screen();
  // Down moved from Beta (1) to Gamma (2), which it could not do had the click left the focus on
  // the tool bar.
  EXPECT_EQ(threads->selected(), 2);
}

TEST_F(ReaderAppTest, SwapOutChosenTwiceLeavesSwapOutAsItWas) {
  makeNews();
  startApp();
  constexpr uint16_t kAltO = 0x1800;
  term().key(kAltO);
  term().key('S');
  // Checked between the two choices, since the end state alone would also fit a command that does
  // nothing. The reader's value and the setting must change together.
  term().then([&] {
    EXPECT_EQ(reader().swapOutCheck, 1);
    EXPECT_EQ(appSettings().swapOut.value(), 1);
  });
  term().key(kAltO);
  term().key('S');
  run();
  EXPECT_EQ(reader().swapOutCheck, 0);
  EXPECT_EQ(appSettings().swapOut.value(), 0);
}

TEST_F(ReaderAppTest, AboutBoxNamesTheUserAndOrganisation) {
  makeNews();
  startApp();
  std::string shown;
  // helpAbout is called directly and returns only when the box is closed, so the snapshot and the
  // closing Enter have to be queued before the call.
  term().then([&] { shown = screen(); });
  term().key(kKeyEnter);
  helpAbout("About tavik");
  EXPECT_NE(shown.find("Tavik Usenet news reader"), std::string::npos) << shown;
  EXPECT_NE(shown.find(std::string("Version ") + kSuiteVersion), std::string::npos) << shown;
  EXPECT_NE(shown.find("tester@testnode.example.org (Test User)"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Testing"), std::string::npos);
}

}  // namespace
}  // namespace tavik::testing
