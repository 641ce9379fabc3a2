/*
 * Drives check boxes, radio groups, buttons, progress bars, dialogs and texts with keys and mouse
 * events and checks state, screen and bound variables. Controls edit a state of their own: store
 * writes it to the caller's variable and reload reads it back. Tests that call key work without
 * the event loop, while mouse clicks and message boxes are scripted on term and need a loop to
 * play them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal_keys.h"
#include "ui/application.h"
#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/command.h"
#include "ui/edit_cluster.h"
#include "ui/edit_field.h"
#include "ui/framed_window.h"
#include "ui/progress_bar.h"
#include "ui/radio_group.h"
#include "ui/standard_dialogs.h"
#include "ui/text.h"
#include "ui/window.h"
#include "ui_fixture.h"

namespace tavik {
namespace {

// Counts its calls in the caller's variable and returns a chosen answer, since a button may act on
// that answer.
struct Count : Command {
  explicit Count(int* n, int answer = 1) : n(n), answer(answer) {}
  int execute(const std::string&) override { return ++*n, answer; }
  int* n;
  int answer;
};

class ControlsTest : public UiTest {
 protected:
  // Puts the content at 1,1 in a window at the screen's corner, so window and screen positions are
  // the same. Painting at once lets a test read the screen without running the loop.
  Window* show(VObject* content) {
    window = new Window(0, 0, 39, 14, nullptr, ColorDefault, "W");
    content->moveBy(1, 1);
    window->add(content);
    app->add(window);
    paintAll();
    return window;
  }

  Window* window = nullptr;
};

TEST_F(ControlsTest, CheckBoxTogglesWithSpaceAndStoresItsMask) {
  uint16_t flags = 0x01;
  // The box owns the bits 0x06 and must leave 0x01 alone: storing it selected gives 0x07, storing
  // it cleared gives 0x01 again. It counts as selected when both of its bits are set.
  CheckBox* box = new CheckBox("~Wrap", &flags, 0x06);
  show(box);
  EXPECT_EQ(row(1, 1, 6), "- Wrap");
  key(' ');
  EXPECT_EQ(row(1, 1, 6), "X Wrap");
  EXPECT_EQ(flags, 0x01);  // only store writes
  box->store();
  EXPECT_EQ(flags, 0x07);
  key(' ');
  box->store();
  EXPECT_EQ(flags, 0x01);
  flags = 0x02;  // half the mask is not selected
  box->reload();
  EXPECT_FALSE(box->hasState(kStateSelected));
  flags = 0x06;
  box->reload();
  EXPECT_TRUE(box->hasState(kStateSelected));
}

TEST_F(ControlsTest, RadioGroupArrowsMoveTheSelectionAndTabReachesItOnce) {
  int16_t choice = 1;
  RadioGroup* group = new RadioGroup(&choice, {"~One", "~Two", "T~hree"}, "Pick");
  EditField* field = new EditField(static_cast<char*>(nullptr), 5, "F");
  show(new VCluster({field, group}));
  EXPECT_EQ(group->selectedIndex(), 1);
  EXPECT_NE(term.screenText().find("\x0a Two"), std::string::npos);
  EXPECT_NE(term.screenText().find("\x07 One"), std::string::npos);
  key(kKeyTab);  // into the group: its selected button
  // Tab enters at the selected button, not at the first one, and the next Tab leaves the group.
  // Within it the arrows and hot letters move focus and selection together.
  EXPECT_EQ(app->focus, group->child(1));
  key(kKeyDown);
  EXPECT_EQ(group->selectedIndex(), 2);
  EXPECT_FALSE(static_cast<Button*>(group->child(1))->hasState(kStateSelected));
  key('o');  // hot letter
  EXPECT_EQ(group->selectedIndex(), 0);
  EXPECT_EQ(app->focus, group->child(0));
  EXPECT_EQ(choice, 1);
  group->store();
  EXPECT_EQ(choice, 0);
  key(kKeyTab);  // leaves the group
  EXPECT_EQ(app->focus, field);
  choice = 2;
  group->reload();
  EXPECT_EQ(group->selectedIndex(), 2);
}

TEST_F(ControlsTest, DisabledButtonIsNotPressedByKeyHotKeyOrMouse) {
  int n = 0;
  CommandButton* button = new CommandButton("~Go", new Count(&n), 0x2200);
  button->state |= kStateDisabled;
  EditField* field = new EditField(static_cast<char*>(nullptr), 5, "F");
  show(new VCluster({field, button}));
  // Three ways to press are tried: the hot key while the field has the focus, Enter after asking
  // for the focus, and a click on row 2, where the button lies below the field.
  key(0x2200);
  button->setfocus(1);
  key(kKeyEnter);
  term.click(2, 2);
  app->run(nullptr);
  EXPECT_EQ(n, 0);
}

TEST_F(ControlsTest, DraggingOffAButtonBeforeReleaseDoesNotPressIt) {
  int n = 0;
  CommandButton* button = new CommandButton("~Go", new Count(&n));
  show(button);
  term.mouse(1, 1, 1);
  term.mouse(1, 10, 5);
  term.mouse(0, 10, 5);
  // This click is the one counted. It also shows that the button still works after the abandoned
  // press.
  term.click(2, 1);
  app->run(nullptr);
  EXPECT_EQ(n, 1);
}

// Each kind runs its command once, and the answer then decides: an accepting button with answer 0
// leaves the dialog open. Cancel gives -1, accept 0, and reload puts the old text back without
// closing.
TEST_F(ControlsTest, ButtonKinds) {
  const struct {
    FramedButton::Kind kind;
    int commandAnswer;
    int16_t result;  // the dialog's, -2: still open
    int reloads;
  } cases[] = {
      {FramedButton::kPlain, 1, -2, 0},          {FramedButton::kAccept, 1, 0, 0},
      {FramedButton::kAccept, 0, -2, 0},         {FramedButton::kCancel, 1, -1, 0},
      {FramedButton::kValidatingAccept, 1, 0, 0}, {FramedButton::kReload, 1, -2, 1},
  };
  for (const auto& c : cases) {
    int n = 0;
    char text[6] = "abc";
    EditField* field = new EditField(text, 5, "F");
    EditVCluster* fields = new EditVCluster({field});
    FramedButton* button =
        new FramedButton("~Press", new Count(&n, c.commandAnswer), 0x1900, c.kind, true, &fields->links);
    Dialog* dialog = new Dialog(new VCluster({fields, button}), "D");
    application->add(dialog);
    field->setfocus(1);
    key('x');
    EXPECT_EQ(field->text(), "x");
    // Set beforehand so that an untouched result can be told from 0 and -1.
    dialog->result = -2;
    key(0x1900);
    if (c.reloads) {
      EXPECT_EQ(field->text(), "abc");
    }
    EXPECT_EQ(n, 1) << c.kind;
    // A close was posted when the window accepted or cancelled.
    EXPECT_EQ(dialog->result, c.result) << c.kind;
    delete dialog;
  }
}

TEST_F(ControlsTest, ProgressBarFillsByUnitsPerCellAndPaintsAtOnce) {
  ProgressBar* bar = new ProgressBar(100);
  show(bar);
  EXPECT_EQ(bar->bounds.width(), 20);
  bar->setValue(50);  // 5 units a cell
  EXPECT_EQ(bar->filledCells(), 10);
  EXPECT_EQ(row(1, 1, 11), std::string(10, '\xdb') + " ");  // painted without the loop
  bar->setValue(-4);
  EXPECT_EQ(bar->filledCells(), 0);
  // Ten units over 20 cells give 0 whole units a cell. That case, like a total of 0, has to end in
  // an empty bar, not in a division by zero.
  ProgressBar small(10);
  small.setWidth(20);
  small.setValue(10);
  EXPECT_EQ(small.filledCells(), 0);  // total below the width never fills
  ProgressBar none(0);
  none.setValue(5);
  EXPECT_EQ(none.filledCells(), 0);
}

TEST_F(ControlsTest, VExpandSpreadsTheSlackAsEqualGaps) {
  VCluster* cluster = new VCluster({new Text("a"), new Text("b"), new Text("c")}, "C",
                                   kAlignLeft | kAlignVExpand);
  // Three texts in seven rows leave four, shared by two gaps.
  cluster->setHeight(7);
  EXPECT_EQ(cluster->child(0)->bounds.top, 0);
  EXPECT_EQ(cluster->child(1)->bounds.top, 3);
  EXPECT_EQ(cluster->child(2)->bounds.top, 6);
  VCluster* one = new VCluster({new Text("a")}, "C", kAlignLeft | kAlignVExpand);
  one->setHeight(5);
  EXPECT_EQ(one->child(0)->bounds.top, 2);
  delete cluster;
  delete one;
}

TEST_F(ControlsTest, MessageBoxAndAsk) {
  term.then([&] { EXPECT_NE(term.screenText().find("O.K."), std::string::npos); });
  term.key(kKeyEsc);
  term.then([&] { EXPECT_NE(term.screenText().find("Sure?"), std::string::npos); });
  term.key(kKeyEsc);
  term.then([&] {});
  term.key(kKeyEnter);
  term.key('y');
  // The answers are queued above because each box runs its own loop and returns once it is
  // answered. The script's order therefore has to match the order of these calls.
  messageBox("Hello\nthere", ColorDefault);
  EXPECT_FALSE(ask("Sure?", "~Yes", "~No", ColorAlert));  // Esc: no
  EXPECT_TRUE(ask("Sure?", "~Yes", "~No", ColorAlert));   // Enter: the default, yes
  EXPECT_TRUE(ask("Sure?", "~Yes", "~No", ColorAlert));   // its letter
}

TEST_F(ControlsTest, TextsAndLabels) {
  Text t("abcdef", 3, "T");
  EXPECT_EQ(t.text(), "abc");
  Text padded("ab", 4, "T");
  EXPECT_EQ(padded.text(), "ab  ");
  // The limit of 7 characters counts the line break: "one\nthr" remains, two lines of three
  // characters.
  MultiLineText m("one\nthree\nx", 7, "M");
  EXPECT_EQ(m.minHeight(), 2);
  EXPECT_EQ(m.minWidth(), 3);
  Label label("Prompt");
  EXPECT_EQ(label.minWidth(), 6);
}

}  // namespace
}  // namespace tavik
