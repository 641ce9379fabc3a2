/*
 * Opens, walks and closes a menu bar of five titles above a plain body object, and checks the
 * focus, the open lists, the painted cells and the commands that ran. The Record commands append
 * to one log string, which shows what ran and in which order. Events are dispatched straight to
 * the panel without the application loop, so key() and mouse() finish with settle(), which does
 * the loop's focus and repaint work that the next check depends on.
 */
#include "ui/menu_bar.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/terminal_keys.h"
#include "ui/key_names.h"
#include "ui/mouse_source.h"
#include "ui/panel.h"
#include "ui/pop_window.h"
#include "ui_fixture.h"

namespace tavik {
namespace {

// Records the label it was run with; answers `answer`.
struct Record : Command {
  Record(std::string* log, int answer = 1) : log(log), answer(answer) {}
  int execute(const std::string& argument) override {
    *log += argument + ";";
    return answer;
  }
  std::string* log;
  int answer;
};

class Body : public ActiveObject {
 public:
  Body() : ActiveObject(60, 10, "Body") {}
  int maxWidth() override { return 60; }
  int maxHeight() override { return 10; }
  // Takes the focus on a press, so a click outside the menu has an object to move the focus to.
  int leftdown(MouseEvent&) override { return setfocus(1); }
};

class MenuTest : public UiTest {
 protected:
  MenuTest() {
    // The tilde stands before the hot letter of a label. Fax repeats the letter of File but gets
    // key 0 instead of kHotLetterKey, and Plain has no tilde, so its hot and key both end up 0.
    file = new MenuTitle("~File", kHotLetterKey,
                         {newEntry = new MenuEntry("~New", new Record(&log), 0x0e),
                          new MenuEntry("~Open", new Record(&log)),
                          stay = new MenuEntry("~Stay", new Record(&log, 0)),
                          check = new CheckEntry("~Wrap", &flag, 0, new Record(&log))});
    edit = new MenuTitle("~Edit", kHotLetterKey, {new MenuEntry("~Cut", new Record(&log))});
    find = new MenuTitle("F~ind", kHotLetterKey, {new MenuEntry("~Text", new Record(&log))});
    twin = new MenuTitle("~Fax", 0, {new MenuEntry("~Send", new Record(&log))});
    plain = new MenuTitle("Plain", kHotLetterKey, {new MenuEntry("~Zap", new Record(&log))});
    bar = new MenuBar(kKeyF10, {file, edit, find, twin, plain});
    body = new Body;
    panel = new Panel(bar, body, "", ColorDefault, kAlignLeft | kAlignTop);
    app->add(panel);
    settle();
  }

  // What the loop does between events: focus the top window, repaint.
  void settle() {
    Window* top = app->topWindow();
    // Steps in only when no object has the focus and the top window does not carry kControlFocus
    // already; an existing focus is left alone.
    if (app->focus == nullptr && top != nullptr && !top->hasControl(kControlFocus))
      top->setfocus(1);
    paintAll();
  }

  int key(uint16_t code) {
    KeyboardEvent event;
    event.key = code;
    int r = event.dispatch(panel);
    settle();
    return r;
  }

  int mouse(int kind, int x, int y) {
    // The table has just two receivers, so kind must be 0 for a press, 1 for a release or kMove;
    // any other value would index past it.
    static const MouseEvent::Receiver receivers[] = {&VObject::leftdown, &VObject::leftup};
    MouseEvent event(kind, "test", kind == MouseEvent::kMove ? &VObject::move : receivers[kind]);
    event.x = static_cast<int16_t>(x);
    event.y = static_cast<int16_t>(y);
    int r = event.dispatch(panel);
    settle();
    return r;
  }

  std::string focused() const { return app->focus ? app->focus->name() : "none"; }

  std::string log;
  int16_t flag = 0;
  MenuEntry* newEntry;
  MenuEntry* stay;
  CheckEntry* check;
  MenuTitle* file;
  MenuTitle* edit;
  MenuTitle* find;
  MenuTitle* twin;
  MenuTitle* plain;
  MenuBar* bar;
  Body* body;
  Panel* panel;
};

TEST_F(MenuTest, BarShowsItsTitlesAndTheKeyAtTheRight) {
  EXPECT_EQ(row(0, 0, 24), "File Edit Find Fax Plain");
  // The 12 characters start at column 48 and end at column 59, the last of the 60 columns that the
  // body is wide.
  EXPECT_EQ(row(0, 48, 12), "F10 for menu");
  EXPECT_EQ(term.attribute(0, 0), ColorDefault[4]);  // the hot letter
  EXPECT_EQ(term.attribute(1, 0), ColorDefault[0]);
  EXPECT_EQ(bar->maxWidth(), bar->minWidth() + 3 + 10);
  EXPECT_EQ(plain->hot, 0);
  EXPECT_EQ(plain->key, 0);
  EXPECT_EQ(file->key, hotKeyCode('F'));
  EXPECT_EQ(focused(), "Body");
}

TEST_F(MenuTest, HotKeyOpensTheListBelowItsTitle) {
  key(hotKeyCode('F'));
  ASSERT_TRUE(file->list->isOpen());
  EXPECT_TRUE(bar->isOpen());
  EXPECT_TRUE(file->hasState(kStateFocused));
  EXPECT_EQ(focused(), "PopWindow");
  EXPECT_EQ(file->list->popup->bounds.left, 0);
  EXPECT_EQ(file->list->popup->bounds.top, 1);
  // The popup's frame takes row 1, so entry n, counted from 0, is on row 2 + n: New on row 2 and
  // Wrap on row 5. The marker of the selected entry replaces the frame cell in column 0.
  EXPECT_EQ(row(2, 0, 1), "\x1a");
  EXPECT_EQ(row(2, 1, 12), "New  ^N    \xb3");  // the key name 6 columns before the edge
  EXPECT_EQ(row(5, 1, 1), " ");  // flag clear: no mark, the label two columns right
  EXPECT_EQ(row(5, 3, 4), "Wrap");
}

TEST_F(MenuTest, EscReturnsToTheTitleAndASecondEscLeavesTheBar) {
  key(hotKeyCode('F'));
  key(kKeyEsc);
  EXPECT_FALSE(file->list->isOpen());
  EXPECT_FALSE(bar->isOpen());
  EXPECT_EQ(focused(), "~File");
  EXPECT_TRUE(file->hasState(kStateFocused));
  key(kKeyEsc);
  EXPECT_EQ(focused(), "Body");
  EXPECT_FALSE(file->hasState(kStateFocused));
  EXPECT_EQ(term.attribute(1, 0), ColorDefault[0]);
}

TEST_F(MenuTest, ChoosingRunsTheCommandClosesTheMenuAndGivesTheFocusBack) {
  key(hotKeyCode('F'));
  key('o');
  EXPECT_EQ(log, "~Open;");
  EXPECT_FALSE(file->list->isOpen());
  EXPECT_FALSE(bar->isOpen());
  EXPECT_FALSE(file->hasState(kStateFocused));
  EXPECT_EQ(focused(), "Body");
  key(hotKeyCode('F'));
  EXPECT_EQ(file->list->selected, 1);  // the list opens where it was left
  // One Down leads from Open at 1 to Stay at 2, whose Record answers 0.
  key(kKeyDown);
  key(kKeyEnter);
  EXPECT_EQ(log, "~Open;~Stay;");
  // A command that answers 0 leaves the list open with its entry selected.
  EXPECT_TRUE(file->list->isOpen());
  EXPECT_EQ(file->list->selected, 2);
}

TEST_F(MenuTest, EntryShortcutsWorkWhileTheMenuIsClosed) {
  // This is the code of Ctrl+N, which the fixture gave to New and which the open list shows as ^N.
  key(0x0e);
  EXPECT_EQ(log, "~New;");
  EXPECT_FALSE(file->list->isOpen());
  EXPECT_EQ(focused(), "Body");
}

TEST_F(MenuTest, DisabledEntriesAndTitlesDoNothing) {
  newEntry->disabled = true;
  key(0x0e);
  EXPECT_EQ(log, "");
  key(hotKeyCode('F'));
  key('n');
  EXPECT_EQ(log, "");
  EXPECT_TRUE(file->list->isOpen());
  // The first Esc closes the list and the second leaves the bar, so the hot key of Edit is tried
  // from the body. A title is disabled through its state bits, an entry through its own disabled
  // member.
  key(kKeyEsc);
  key(kKeyEsc);
  edit->state |= kStateDisabled;
  key(hotKeyCode('E'));
  EXPECT_FALSE(edit->list->isOpen());
  EXPECT_EQ(focused(), "Body");
}

TEST_F(MenuTest, CheckEntryInvertsItsFlagAndShowsTheMark) {
  key(hotKeyCode('F'));
  key('w');
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(log, "~Wrap;");
  // The command answered 1 and the list closed, so it has to be opened again to show the mark.
  key(hotKeyCode('F'));
  EXPECT_EQ(row(5, 1, 6), "\xfb Wrap");
  key('w');
  EXPECT_EQ(flag, 0);
}

TEST_F(MenuTest, CheckEntryWithoutCommandStaysOpenShowingItsNewMark) {
  PopWindow* list = file->list;
  list->add(new CheckEntry("~Keep", &flag));
  key(hotKeyCode('F'));
  key('k');
  EXPECT_EQ(flag, 1);
  EXPECT_TRUE(list->isOpen());
  // Keep is the fifth entry and so on row 6. It has the same flag as Wrap but no command whose
  // answer could close the list.
  EXPECT_EQ(row(6, 1, 6), "\xfb Keep");
}

TEST_F(MenuTest, LeftAndRightOpenTheNeighbouringListsWhileOpen) {
  key(hotKeyCode('F'));
  key(kKeyRight);
  EXPECT_FALSE(file->list->isOpen());
  EXPECT_FALSE(file->hasState(kStateFocused));
  EXPECT_TRUE(edit->list->isOpen());
  EXPECT_TRUE(edit->hasState(kStateFocused));
  // File takes columns 0 to 3 and a blank follows, so Edit and its popup start at column 5.
  EXPECT_EQ(edit->list->popup->bounds.left, 5);
  key(kKeyLeft);
  key(kKeyLeft);  // wraps to the last title
  EXPECT_TRUE(plain->list->isOpen());
  key('z');
  EXPECT_EQ(log, "~Zap;");
}

TEST_F(MenuTest, BarKeyWhileAListIsOpenMovesIntoTheBarWithoutLists) {
  key(hotKeyCode('F'));
  key(kKeyF10);
  EXPECT_FALSE(file->list->isOpen());
  EXPECT_FALSE(bar->isOpen());
  EXPECT_EQ(focused(), "~File");
  // With the bar no longer open, Right only moves the focus; while a list is open the same key
  // opens the neighbour's list at once.
  key(kKeyRight);
  EXPECT_EQ(focused(), "~Edit");
  EXPECT_FALSE(edit->list->isOpen());
  key(kKeyEnter);
  EXPECT_TRUE(edit->list->isOpen());
}

TEST_F(MenuTest, LettersOnTheBarPickTheFirstTitleWithThatLetter) {
  key(kKeyF10);
  key('f');
  EXPECT_TRUE(file->list->isOpen());
  EXPECT_FALSE(twin->list->isOpen());
  key(kKeyEsc);
  // One Esc closes the list but leaves the focus on the bar, so a letter still picks a title.
  key('i');
  EXPECT_TRUE(find->list->isOpen());
}

TEST_F(MenuTest, MousePressOnATitleOpensDragAndReleaseChooses) {
  mouse(0, 6, 0);  // on "Edit"
  ASSERT_TRUE(edit->list->isOpen());
  // The press lands on the title, but the list takes the capture, so the move and the release that
  // follow reach it.
  EXPECT_EQ(capturedObject(), edit->list);
  mouse(MouseEvent::kMove, 7, 2);  // the entry row
  EXPECT_EQ(edit->list->selected, 0);
  mouse(1, 7, 2);
  EXPECT_EQ(log, "~Cut;");
  EXPECT_FALSE(edit->list->isOpen());
  EXPECT_EQ(capturedObject(), nullptr);
}

TEST_F(MenuTest, ReleasingOnTheTitleKeepsTheListOpenAndAClickElsewhereClosesIt) {
  mouse(0, 1, 0);
  mouse(1, 1, 0);
  EXPECT_TRUE(file->list->isOpen());
  EXPECT_EQ(log, "");
  // This cell is clear of the popup, which covers columns 0 to 12 and rows 1 to 6, so the press
  // goes to the body.
  mouse(0, 30, 8);  // the body
  EXPECT_FALSE(file->list->isOpen());
  EXPECT_FALSE(file->hasState(kStateFocused));
}

TEST_F(MenuTest, RecolourCopiesTheSetIntoEveryPopup) {
  bar->recolour(ColorAlert);
  key(hotKeyCode('E'));
  EXPECT_EQ(term.attribute(7, 2), ColorAlert[4]);  // the selected row
}

}  // namespace
}  // namespace tavik
