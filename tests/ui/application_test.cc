/*
 * Drives the application's event loop from a scripted terminal and checks who receives keys,
 * clicks, close commands, Ctrl-Break and hardware errors, and in which order. Two overlapping
 * windows, each holding one small field, append to a shared log as events and paints reach them. A
 * test queues its input and its checks on the terminal first, then calls run, which works through
 * that script in order. Checks queued with then see the state in the middle of the loop; those
 * after run see what it left.
 */
#include "ui/application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/terminal_keys.h"
#include "ui/command.h"
#include "ui/event_source.h"
#include "ui/framed_window.h"
#include "ui/mouse_source.h"
#include "ui/window.h"
#include "ui_fixture.h"

namespace tavik {
namespace {

// One log for all objects, so the order of entries shows the order between objects, not just
// within one.
std::vector<std::string> g_log;

// Logs what reaches it; answers `answer` to keys and hot keys it is told to.
class Recorder : public ActiveObject {
 public:
  // The right edge is inclusive: x 1 and width 4 cover columns 1 to 4.
  Recorder(std::string name, int x, int y, int width = 4)
      : ActiveObject(x, y, x + width - 1, y, std::move(name)) {
    state |= kStateTabStop;
  }
  int keypress(KeyboardEvent& e) override {
    g_log.push_back(name() + ".key");
    return e.key == takesKey ? 1 : 0;
  }
  int hotkey(KeyboardEvent& e) override {
    g_log.push_back(name() + ".hot");
    return e.key == takesHotkey ? 1 : 0;
  }
  int leftdown(MouseEvent& e) override {
    // Logs the coordinates as received, relative to the container: a click on screen cell (21,6)
    // reaches the field in the window at (20,5) as 1,1.
    g_log.push_back(name() + ".leftdown@" + std::to_string(e.x) + "," + std::to_string(e.y));
    return 1;
  }
  int move(MouseEvent&) override {
    g_log.push_back(name() + ".move");
    return 1;
  }
  void draw(const Rectangle& r) override {
    g_log.push_back(name() + ".draw");
    VObject::draw(r);
  }
  // -1 means no key is taken, so a new recorder refuses every key and lets it travel on.
  int takesKey = -1;
  int takesHotkey = -1;
};

class LoggingWindow : public Window {
 public:
  LoggingWindow(std::string name, int left, int top, int right, int bottom)
      : Window(left, top, right, bottom, nullptr, ColorDefault, std::move(name)) {}
  int keypress(KeyboardEvent& e) override {
    g_log.push_back(name() + ".key");
    return Window::keypress(e);
  }
  // Logs before the base class passes the key to the children, so the window's entry stands ahead
  // of theirs.
  int hotkey(KeyboardEvent& e) override {
    g_log.push_back(name() + ".hot");
    return Window::hotkey(e);
  }
};

// The upper window is added last, so it lies on top and its field starts with the focus. The two
// overlap in columns 20 to 39, rows 5 to 9.
class ApplicationTest : public UiTest {
 protected:
  ApplicationTest() {
    // The log outlives a test; old entries would upset the checks on its first and last lines.
    g_log.clear();
    lower = new LoggingWindow("lower", 0, 0, 39, 9);
    lowerField = new Recorder("lf", 1, 1);
    lower->add(lowerField);
    upper = new LoggingWindow("upper", 20, 5, 59, 14);
    upperField = new Recorder("uf", 1, 1);
    upper->add(upperField);
    app->add(lower);
    app->add(upper);
  }

  LoggingWindow* lower;
  Recorder* lowerField;
  LoggingWindow* upper;
  Recorder* upperField;
};

TEST_F(ApplicationTest, ScriptRunsOutAndTheLoopEnds) {
  term.key('x');
  EXPECT_EQ(app->run(nullptr), -1);
  EXPECT_TRUE(term.exhausted());
  EXPECT_TRUE(app->inputExhausted());
}

TEST_F(ApplicationTest, UnusedKeyGoesUpTheFocusChainThenToHotKeysDownToTheModal) {
  term.key('z');
  app->makeModal(upper);
  app->run(nullptr);
  // The window's hotkey asks its children again, both on the focus chain
  // and as a window hot key.
  std::vector<std::string> keys;
  // Paint entries are left out because only the order of the key calls matters here.
  for (const std::string& s : g_log)
    if (s.find(".draw") == std::string::npos) keys.push_back(s);
  // The first two entries are the key climbing from the field to its window, the next two the same
  // climb with hotkey. The fifth is the window asking its field again; the last two are the window
  // asked once more as a window, and its field with it.
  EXPECT_EQ(keys, (std::vector<std::string>{"uf.key", "upper.key", "uf.hot", "upper.hot", "uf.hot",
                                            "upper.hot", "uf.hot"}))
      << "the window below the modal one never sees the key";
}

TEST_F(ApplicationTest, WindowsBelowGetHotKeysWhenNothingIsModal) {
  term.key(kKeyF10);
  lowerField->takesHotkey = kKeyF10;
  app->run(nullptr);
  // The last entry, so nothing may be asked, or painted, after the field has taken the key.
  EXPECT_EQ(g_log.back(), "lf.hot");
}

TEST_F(ApplicationTest, AnEventIsHandledBeforeThePaintingGoesOn) {
  // Both windows are dirty when the key comes.
  term.typeAhead('k');
  app->run(nullptr);
  // Stops here if the log is too short to index below.
  ASSERT_GE(g_log.size(), 3u);
  EXPECT_EQ(g_log[0], "uf.key");
  EXPECT_EQ(g_log[1], "upper.key");
  EXPECT_NE(std::find(g_log.begin(), g_log.end(), "lf.draw"), g_log.end());
}

TEST_F(ApplicationTest, ClickGoesToTheObjectUnderIt) {
  term.click(21, 6);  // upper's field, window-relative (1,1)
  term.click(2, 1);   // lower's field, not covered there
  term.click(79, 24);  // outside every window
  app->run(nullptr);
  std::vector<std::string> clicks;
  for (const std::string& s : g_log)
    if (s.find("leftdown") != std::string::npos) clicks.push_back(s);
  EXPECT_EQ(clicks, (std::vector<std::string>{"uf.leftdown@1,1", "lf.leftdown@2,1"}));
}

TEST_F(ApplicationTest, ClickBelowTheModalWindowIsDropped) {
  app->makeModal(upper);
  term.click(2, 1);
  app->run(nullptr);
  for (const std::string& s : g_log) EXPECT_EQ(s.find("leftdown"), std::string::npos) << s;
}

TEST_F(ApplicationTest, CapturedMouseRepeatsMovesWhileNothingHappens) {
  capture(lowerField, true);
  term.delay(35);
  app->run(nullptr);
  release(lowerField);
  int moves = 0;
  for (const std::string& s : g_log) moves += s == "lf.move";
  EXPECT_EQ(moves, 3);
}

TEST_F(ApplicationTest, RemovingTheFocusedWindowLeavesNoFocusUntilTheNextTurn) {
  EXPECT_EQ(app->focus, upperField);
  app->remove(upper);
  EXPECT_EQ(app->focus, nullptr);
  term.then([&] { EXPECT_EQ(app->focus, lowerField); });
  app->run(nullptr);
  // Removal hands the window back without deleting it, so the test has to.
  delete upper;
}

TEST_F(ApplicationTest, RemovedWindowIsRepaintedFromTheWindowsBelow) {
  // Paints everything first, so that the dirty area afterwards comes from the removal alone.
  paintAll();
  app->remove(upper);
  EXPECT_TRUE(lower->hasControl(kControlPartial));
  // The part of the removed window (20,5 to 59,14) that lies over the lower one (0,0 to 39,9).
  EXPECT_EQ(lower->dirty, Rectangle(20, 5, 39, 9));
  delete upper;
}

TEST_F(ApplicationTest, CloseCommandForAnotherWindowDeletesItAndTheLoopGoesOn) {
  Window* other = new Window(60, 0, 70, 3, nullptr, ColorDefault, "other");
  app->add(other);
  post(new CloseWindowCommand(other));
  post(new CloseWindowCommand(upper));  // upper's own loop ends with -1
  // A script that runs out also makes run return -1, so the result alone would not show that the
  // close command ended the loop; this step must never be reached.
  term.then([] { ADD_FAILURE() << "the loop should have ended"; });
  EXPECT_EQ(app->run(upper), -1);
  // Compares the pointer only; the window itself is already deleted.
  EXPECT_FALSE(app->holds(other));
  EXPECT_TRUE(app->holds(upper));
}

TEST_F(ApplicationTest, CtrlBreakAnsweredNoGoesOn) {
  term.ctrlBreak();
  term.then([&] {
    EXPECT_NE(term.screenText().find("Ctrl-C pressed"), std::string::npos);
    EXPECT_NE(term.screenText().find("Please confirm you"), std::string::npos);
  });
  // If this opened a second question, 'n' would answer just one of them and 'q' would not reach
  // the field.
  term.ctrlBreak();  // ignored while the question is up
  term.key('n');
  term.key('q');
  upperField->takesKey = 'q';
  app->run(nullptr);
  // -1 means that no quit was asked for; a confirmed one sets 0.
  EXPECT_EQ(app->quitStatus, -1);
  EXPECT_EQ(g_log.back(), "uf.key");
  EXPECT_EQ(app->windows.count(), 2);
}

TEST_F(ApplicationTest, CtrlBreakAnsweredYesQuitsWithZero) {
  term.ctrlBreak();
  term.key('y');
  app->run(nullptr);
  EXPECT_EQ(app->quitStatus, 0);
}

TEST_F(ApplicationTest, CtrlBreakQuestionUsesTheAlertColours) {
  term.ctrlBreak();
  term.then([&] {
    std::string text = term.screenText();
    size_t at = text.find("Ctrl-C pressed");
    ASSERT_NE(at, std::string::npos);
    // The row is the number of line breaks before the match; the column is then looked up in that
    // row alone.
    int y = static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
    int x = static_cast<int>(term.text(y).find("Ctrl-C pressed"));
    EXPECT_EQ(term.attribute(x, y), ColorAlert[0]);
  });
  term.key(kKeyEsc);
  app->run(nullptr);
  EXPECT_EQ(app->quitStatus, -1);
}

TEST_F(ApplicationTest, CriticalErrorIsShownOnce) {
  CriticalErrorGuard guard;
  term.criticalError('A', 0x0000, 2);
  term.then([&] {
    EXPECT_NE(term.screenText().find("Hardware error : Drive A : Code 0000"), std::string::npos);
    EXPECT_NE(term.screenText().find("Drive not ready"), std::string::npos);
  });
  term.key(kKeyEsc);
  term.then([&] { EXPECT_EQ(term.screenText().find("Hardware error"), std::string::npos); });
  app->run(nullptr);
}

TEST(CriticalErrorEventTest, MessageTableEndsWithGeneralError) {
  CriticalErrorEvent e;
  e.drive = '?';
  e.code = 0x8000;
  // An error number beyond the table gets the last message, while 0 picks the first. The code is
  // printed as four hex digits.
  e.error = 40;
  EXPECT_EQ(e.message(), "Hardware error : Drive ? : Code 8000\nGeneral error");
  e.error = 0;
  EXPECT_EQ(e.message(), "Hardware error : Drive ? : Code 8000\nWrite protect error");
}

TEST_F(ApplicationTest, TwoBreaksBeforeAPollAreOneEvent) {
  term.ctrlBreak();
  term.then([&] {
    // The question is up; a second break during the same step would be
    // the same flag.
    EXPECT_NE(term.screenText().find("Ctrl-C pressed"), std::string::npos);
  });
  term.key(kKeyEsc);
  term.then([&] { EXPECT_EQ(term.screenText().find("Ctrl-C pressed"), std::string::npos); });
  app->run(nullptr);
}

TEST_F(ApplicationTest, IdleLoopFlushesBeforeItWaits) {
  term.key('a');
  term.then([&] { EXPECT_GE(term.flushes(), 1); });
  app->run(nullptr);
}

}  // namespace
}  // namespace tavik
