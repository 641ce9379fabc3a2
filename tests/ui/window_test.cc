/*
 * Checks drawing, focus, closing and button handling of windows on an in-memory terminal. Some
 * tests draw directly and read the cells back; others queue keys, mouse reports and callbacks on
 * the terminal and then run the loop, which returns when that script is used up. Windows still in
 * the stack at the end are deleted by the application's destructor, so a test deletes only those
 * it has taken out. Mind the argument order: row takes the line first, while the terminal's
 * attribute and character take the column first.
 */
#include "ui/window.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/terminal_keys.h"
#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/command.h"
#include "ui/framed_window.h"
#include "ui/panel.h"
#include "ui/popup_window.h"
#include "ui/standard_dialogs.h"
#include "ui/text.h"
#include "ui_fixture.h"

namespace tavik {
namespace {

using WindowTest = UiTest;

// Counts how often it is carried out in an integer owned by the test, which must outlive the
// button holding the command. The comma expression increments and still answers 1, whatever the
// count.
struct Count : Command {
  explicit Count(int* n) : n(n) {}
  int execute(const std::string&) override { return ++*n, 1; }
  int* n;
};

TEST_F(WindowTest, WindowCoveredByTwoIsDrawnInPiecesAndNeverUnderThem) {
  // Rectangle edges are inclusive, so 0..29 by 0..9 is 30 x 10 cells. Each add puts its window on
  // top, which leaves back at the bottom.
  Window* back = new Window(0, 0, 29, 9, nullptr, ColorDefault, "back");
  Window* left = new Window(5, 2, 9, 7, nullptr, ColorAlert, "left");
  Window* right = new Window(15, 4, 19, 5, nullptr, ColorHelp, "right");
  app->add(back);
  app->add(left);
  app->add(right);
  paintAll();
  std::vector<Rectangle> pieces;
  back->visiblePieces(back->bounds, &pieces);
  int cells = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Rectangle& p = pieces[i];
    cells += p.width() * p.height();
    EXPECT_FALSE(p.intersects(left->bounds));
    EXPECT_FALSE(p.intersects(right->bounds));
    for (size_t j = i + 1; j < pieces.size(); ++j) EXPECT_FALSE(p.intersects(pieces[j]));
  }
  // The back window has 300 cells, of which left hides 5 x 6 = 30 and right 5 x 2 = 10. Since the
  // pieces overlap neither each other nor the front windows, a total of 260 means that they cover
  // every visible cell exactly once.
  EXPECT_EQ(cells, 300 - 30 - 10);
  // Repaint the back window: the front ones keep their colours.
  back->setcFlag(kControlDirty);
  back->paint();
  // Column 6 of row 3 lies in left, column 16 of row 4 in right, and column 12 of row 3 only in
  // back.
  EXPECT_EQ(term.attribute(6, 3), ColorAlert[0]);
  EXPECT_EQ(term.attribute(16, 4), ColorHelp[0]);
  EXPECT_EQ(term.attribute(12, 3), ColorDefault[0]);
}

TEST_F(WindowTest, TextIsWrittenOnlyWhereVisible) {
  Window* back = new Window(0, 0, 29, 2, nullptr, ColorDefault, "back");
  Window* front = new Window(3, 0, 5, 2, nullptr, ColorAlert, "front");
  app->add(back);
  app->add(front);
  paintAll();
  // The front window covers columns 3 to 5, so d, e and f are lost while g and h keep their places
  // in columns 6 and 7.
  back->writeText("abcdefgh", -1, 0, 0, 1);
  EXPECT_EQ(row(1, 0, 9), "abc   gh ");
  back->writeText("xyz", -1, 0, 28, 0);  // cut at the window's edge
  // The window ends at column 29, so x and y fit and z, at column 30, is dropped.
  EXPECT_EQ(row(0, 28, 3), "xy ");
}

TEST_F(WindowTest, FrameTitlesAreCutToWidthMinusTwo) {
  Window* w = new Window(0, 0, 9, 3, nullptr, ColorDefault, "w");
  app->add(w);
  paintAll();
  // The frame is 6 cells wide, which leaves 6 - 2 = 4 for the title: "Long". The expected bytes
  // are box characters in code page 437.
  w->drawFrame(Rectangle(0, 0, 5, 2), w->area(), 0, kFrameDouble | kFrameTitle, "Longtitle");
  EXPECT_EQ(row(0, 0, 6), "\xc9Long\xbb");
  EXPECT_EQ(row(1, 0, 6), "\xba    \xba");
  EXPECT_EQ(row(2, 0, 6), "\xc8\xcd\xcd\xcd\xcd\xbc");
  w->drawFrame(Rectangle(0, 0, 1, 1), w->area(), 0, kFrameSingle | kFrameTitle, "T");
  EXPECT_EQ(row(0, 0, 2), "\xda\xbf");  // two cells wide: no room for a title
  // A frame one row high is a plain line without corners; the left title starts at its second
  // cell.
  w->drawFrame(Rectangle(0, 3, 9, 3), w->area(), 0, kFrameSingle | kFrameTitle | kFrameTitleLeft,
               "ab");
  // The literal is split because a hex escape takes in every hex digit that follows, and a and b
  // are hex digits.
  EXPECT_EQ(row(3, 0, 10), "\xc4" "ab\xc4\xc4\xc4\xc4\xc4\xc4\xc4");
}

TEST_F(WindowTest, FrameIsDrawnOnlyInsideTheClip) {
  Window* w = new Window(0, 0, 9, 3, nullptr, ColorDefault, "w");
  app->add(w);
  paintAll();
  // The clip is columns 0 to 4 of the top row: the corner and four line cells appear, while the
  // rest of that row and the sides stay blank.
  w->drawFrame(Rectangle(0, 0, 9, 3), Rectangle(0, 0, 4, 0), 0, kFrameSingle, "");
  EXPECT_EQ(row(0, 0, 10), "\xda\xc4\xc4\xc4\xc4     ");
  EXPECT_EQ(term.character(0, 1), ' ');
}

TEST_F(WindowTest, FramedWindowIsCentredWithItsNameInTheFrame) {
  app->add(new FramedWindow(new Text("hello"), "Hi"));
  paintAll();
  // 7 x 3 centred on 80 x 25.
  EXPECT_EQ(row(11, 36, 7), "\xda\xc4Hi\xc4\xc4\xbf");
  EXPECT_EQ(row(12, 36, 7), "\xb3hello\xb3");
  EXPECT_EQ(term.attribute(37, 12), ColorDefault[0]);
}

TEST_F(WindowTest, DialogAnswersZeroForOkAndMinusOneForEsc) {
  auto makeDialog = [] {
    return new Dialog(
        new HCluster({new Text("Go?"),
                      new ButtonVCluster(
                          {new FramedButton("~O.K.", nullptr, 0, FramedButton::kAccept, true),
                           new FramedButton("~Cancel", nullptr, kKeyEsc, FramedButton::kCancel)},
                          "B", kAlignHExpand | kAlignVExpand | kClusterTabStop)},
                     "H", kAlignHExpand | kAlignVExpand),
        "D");
  };
  // The key is queued first because execute runs the loop until the dialog closes. Each dialog
  // uses up one key, so the next starts with its own.
  term.key(kKeyEnter);
  EXPECT_EQ(makeDialog()->execute(), 0);
  term.key(kKeyEsc);
  EXPECT_EQ(makeDialog()->execute(), -1);
  term.key('c');  // the hot letter inside the button column
  EXPECT_EQ(makeDialog()->execute(), -1);
  // Closing has to take each dialog out of the stack, not just end its loop.
  EXPECT_EQ(app->windows.count(), 0);
}

TEST_F(WindowTest, AskAnswersNoForEscAndYesForEnter) {
  term.key(kKeyEsc);
  EXPECT_FALSE(ask("Sure?", "~Yes", "~No", ColorAlert));
  term.key(kKeyEnter);
  EXPECT_TRUE(ask("Sure?", "~Yes", "~No", ColorAlert));
  term.key(kKeyDown);  // to No, which becomes the default
  term.key(kKeyEnter);
  EXPECT_FALSE(ask("Sure?", "~Yes", "~No", ColorAlert));
}

TEST_F(WindowTest, AskWithNoTheDefaultAnswersNoForEnterAndYesOnlyWhenChosen) {
  term.key(kKeyEnter);
  // The last argument makes No the default, so a bare Enter declines. Yes then needs a move to it
  // or its hot letter, which works wherever the focus is.
  EXPECT_FALSE(ask("Sure?", "~Yes", "~No", ColorAlert, true));
  term.key(kKeyUp);  // to Yes
  term.key(kKeyEnter);
  EXPECT_TRUE(ask("Sure?", "~Yes", "~No", ColorAlert, true));
  term.key('y');
  EXPECT_TRUE(ask("Sure?", "~Yes", "~No", ColorAlert, true));
}

TEST_F(WindowTest, ClickOnAButtonPressesItDragOffDoesNot) {
  int presses = 0;
  Window* w = new Window(0, 0, 19, 4, nullptr, ColorDefault, "w");
  FramedButton* b = new FramedButton("Push", new Count(&presses), 0);
  w->add(b);
  app->add(w);
  // A click is a press and a release on the button and counts once. The reports after it press at
  // column 2, drag to column 15, outside the button, and release there, which must not count.
  term.click(2, 1);
  term.mouse(1, 2, 1);
  term.mouse(1, 15, 1);
  term.mouse(0, 15, 1);
  app->run(nullptr);
  EXPECT_EQ(presses, 1);
  // The drag must also leave no highlight behind.
  EXPECT_FALSE(b->hasState(kStateHighlighted));
}

TEST_F(WindowTest, DisabledButtonCannotBePressed) {
  int presses = 0;
  Window* w = new Window(0, 0, 19, 4, nullptr, ColorDefault, "w");
  FramedButton* b = new FramedButton("~Push", new Count(&presses), 0x3c00);
  // All three ways to press the button follow: Enter, the key code it was given, and a click.
  b->state |= kStateDisabled;
  w->add(b);
  app->add(w);
  term.key(kKeyEnter);
  term.key(0x3c00);
  term.click(2, 1);
  app->run(nullptr);
  EXPECT_EQ(presses, 0);
}

TEST_F(WindowTest, PopupLeavesWhenItLosesTheFocus) {
  Window* main = new Window(0, 0, 79, 24, new Button(4, 1, "m", 0, false), ColorDefault, "main");
  app->add(main);
  PopupWindow* popup =
      new PopupWindow(new Button(6, 1, "p", 0, false), kAlignLeft | kAlignTop, ColorDefault, "pop");
  // Showing the popup also moves the focus to its first child, and that is the focus it loses
  // below.
  popup->popupAt(10, 5);
  EXPECT_TRUE(app->holds(popup));
  EXPECT_EQ(app->focus, popup->child(0));
  // Losing the focus takes the popup out of the stack but does not free it, so the same object can
  // be shown again.
  main->child(0)->setfocus(1);
  EXPECT_FALSE(app->holds(popup));
  popup->hold = 1;
  popup->popupAt(10, 5);
  main->child(0)->setfocus(1);
  EXPECT_TRUE(app->holds(popup)) << "held while inspected";
  popup->hold = 0;
  // The focus has to return to the popup, or Esc would go to the main window's button.
  popup->child(0)->setfocus(1);
  term.key(kKeyEsc);
  app->run(nullptr);
  EXPECT_FALSE(app->holds(popup));
  // Out of the stack, the popup is no longer deleted by the application.
  delete popup;
}

TEST_F(WindowTest, ScrollingUnderAPopupRepaintsInstead) {
  Window* list = new Window(0, 0, 19, 9, nullptr, ColorDefault, "list");
  app->add(list);
  paintAll();
  list->writeText("row1", -1, 0, 0, 1);
  Window* pop = new Window(5, 5, 8, 6, nullptr, ColorAlert, "pop");
  app->add(pop);
  paintAll();
  // Moving the cells would drag the popup's along, so a covered window is only marked for a
  // partial repaint and row1 stays on row 1.
  list->scrollArea(Rectangle(0, 0, 19, 9), 1, 0);
  EXPECT_EQ(row(1, 0, 4), "row1");  // not moved
  EXPECT_TRUE(list->hasControl(kControlPartial));
  app->remove(pop);
  delete pop;
  // With nothing in front, the cells are moved directly: scrolling by 1 brings row 1 up to row 0.
  list->scrollArea(Rectangle(0, 0, 19, 9), 1, 0);
  EXPECT_EQ(row(0, 0, 4), "row1");
}

TEST_F(WindowTest, PanelPutsHeaderLineAndBody) {
  Panel* panel = new Panel(new Text("Menu"), new Text("body text"), "Main");
  app->add(panel);
  paintAll();
  // The panel chooses its own place, so the rows are counted from its bounds: header, line with
  // the name, body.
  int top = panel->bounds.top;
  int left = panel->bounds.left;
  EXPECT_EQ(row(top, left, 4), "Menu");
  EXPECT_EQ(term.character(left, top + 1), 0xc4);
  EXPECT_NE(row(top + 1, left, 9).find("Main"), std::string::npos);
  EXPECT_EQ(row(top + 2, left, 9), "body text");
}

class MonochromeWindowTest : public UiTest {
 protected:
  // Without colour the application's constructor switches the global colour sets; the fixture's
  // destructor puts the standard ones back for later tests.
  MonochromeWindowTest() : UiTest(80, 25, false) {}
};

TEST_F(MonochromeWindowTest, AlertAndHelpUseTheMonochromeAlertSet) {
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(ColorAlert[i], kMonochromeAlert[i]);
    EXPECT_EQ(ColorHelp[i], kMonochromeAlert[i]);
    EXPECT_EQ(ColorDefault[i], kMonochromeDefault[i]);
  }
}

// Keys typed together reach a window before the close the first one posted
// is carried out. Each window is closed and deleted once, the first answer
// counts, and the loop below goes on.
TEST_F(WindowTest, KeysArrivingTogetherCloseAWindowOnce) {
  // Enter presses the accepting default button and Esc the cancelling one, so the two keys would
  // give different answers.
  auto closeButtons = [] {
    return new HCluster({new FramedButton("O.K.", nullptr, 0, FramedButton::kAccept, true),
                         new FramedButton("Cancel", nullptr, kKeyEsc, FramedButton::kCancel)},
                        "Buttons");
  };
  // Each opens its window and answers what the window answered (2: none).
  std::function<int()> note = [] {
    messageBox("Note", ColorAlert);
    return 2;
  };
  std::function<int()> question = [] { return int(ask("Sure?", "~Yes", "~No", ColorAlert)); };
  std::function<int()> dialog = [&] { return int((new Dialog(closeButtons(), "D"))->execute()); };
  // Windows without a loop of their own: the closes run in the loop below.
  std::function<int()> modeless = [&] {
    app->add(new FramedWindow(closeButtons(), "W"));
    return 2;
  };
  std::function<int()> popup = [&] {
    (new PopupWindow(closeButtons(), kAlignLeft | kAlignTop, ColorDefault, "P"))->popupAt(10, 5);
    return 2;
  };
  struct Case {
    const char* what;
    const char* keys;
    // A reference to one of the functions above, which are called only while the loop below runs
    // and must live until then.
    std::function<int()>& open;
    int answer;
  } cases[] = {
      {"message box", "\r\r", note, 2},       {"message box", "\x1b\x1b", note, 2},
      {"message box", "\r\x1b", note, 2},     {"question", "\r\r", question, 1},
      {"question", "\x1b\x1b", question, 0},  {"question", "\r\x1b", question, 1},
      {"question", "\x1b\r", question, 0},    {"dialog", "\x1b\r", dialog, -1},
      {"modeless window", "\r\r", modeless, 2}, {"modeless window", "\x1b\x1b", modeless, 2},
      {"popup", "\r\r", popup, 2},            {"popup", "\r\x1b", popup, 2},
  };
  // This window stays in the stack throughout, so the loop does not end between cases and the
  // count after each one must be 1.
  Window* base = new Window(0, 0, 79, 24, new Button(4, 1, "m", 0, false), ColorDefault, "base");
  std::vector<std::string> seen, expected;
  for (const Case& c : cases) {
    std::string name = std::string(c.what) + " " + (c.keys[0] == '\r' ? "Enter" : "Esc") +
                       (c.keys[1] == '\r' ? " Enter" : " Esc");
    // Shared by two callbacks that run long after this pass of the loop has ended. It keeps -2 if
    // opening the window never returned an answer.
    auto answer = std::make_shared<int>(-2);
    // Opens the window from inside the running loop. A question or dialog reads its keys in a
    // nested loop before it answers; a modeless window or popup answers 2 at once and leaves the
    // keys to the outer loop. For "\r\x1b" on the question the answer must be 1, from the Enter,
    // whatever the Esc does.
    term.then([&c, answer] { *answer = c.open(); });
    term.type(c.keys);
    term.then([&, name, answer] {
      seen.push_back(name + ": " + std::to_string(*answer) + ", " +
                     std::to_string(app->windows.count()) + " window(s)");
    });
    expected.push_back(name + ": " + std::to_string(c.answer) + ", 1 window(s)");
  }
  app->run(base);
  // Comparing whole lists names the failing case together with its answer and window count.
  EXPECT_EQ(seen, expected);
}

// A close still on its way when the program deletes the window itself
// does nothing; once a close was carried out, the window can be closed again.
TEST_F(WindowTest, ACloseOutlivingItsWindowDoesNothing) {
  Window* base = new Window(0, 0, 79, 24, nullptr, ColorDefault, "base");
  Window* w = new Window(0, 0, 9, 9, nullptr, ColorDefault, "w");
  app->add(base);
  app->add(w);
  // The close is only queued here; it is carried out when the loop runs, after w has been deleted.
  post(new CloseWindowCommand(w));
  EXPECT_TRUE(w->closing());
  delete w;
  Window* again = new Window(0, 0, 9, 9, nullptr, ColorDefault, "again");
  app->add(again);
  // Two closes are queued for one window; the second finds it already dealt with.
  post(new CloseWindowCommand(again));
  post(new CloseWindowCommand(again));
  int left = -1;
  // Counted inside the loop, after the posted closes: w and again are gone and only base is left.
  term.then([&] { left = app->windows.count(); });
  app->run(nullptr);
  EXPECT_EQ(left, 1);
  EXPECT_TRUE(app->holds(base));
}

}  // namespace
}  // namespace tavik
