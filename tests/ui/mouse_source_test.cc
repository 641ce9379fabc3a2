/*
 * Feeds scripted mouse reports to the mouse source and compares the sequence of events it builds
 * from them. The script calls only queue steps; events() polls until the source has nothing left,
 * releases the next step and starts again.
 */
#include "ui/mouse_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal_keys.h"
#include "ui/event_source.h"
#include "ui_fixture.h"

namespace tavik {
namespace {

class MouseSourceTest : public UiTest {
 protected:
  // Releases the script step by step and collects the mouse events the
  // source makes from it.
  std::vector<std::string> events() {
    std::vector<std::string> names;
    MouseSource* source = eventSources().mouse;
    for (;;) {
      // One report can yield several events, such as a move and a leftdown for a press at a new
      // cell, so the source is drained before the script goes on.
      Event* e = source->poll();
      if (e != nullptr) {
        names.push_back(static_cast<MouseEvent*>(e)->name);
        continue;
      }
      if (term.wait(-1) == InputBackend::kExhausted) return names;
    }
  }
};

using Names = std::vector<std::string>;

TEST_F(MouseSourceTest, TwoQuickClicksMakeADoubleClick) {
  // Placing the pointer first yields the single move; the clicks on the same cell then add none.
  term.mouse(0, 5, 5);
  term.click(5, 5);
  term.delay(300);
  term.click(5, 5);
  EXPECT_EQ(events(), (Names{"move", "leftdown", "leftup", "leftclick", "leftdown", "leftup",
                             "leftclick", "leftdoubleclick"}));
}

TEST_F(MouseSourceTest, SlowClicksStaySingle) {
  term.mouse(0, 5, 5);
  term.click(5, 5);
  term.delay(501);
  term.click(5, 5);
  EXPECT_EQ(events(),
            (Names{"move", "leftdown", "leftup", "leftclick", "leftdown", "leftup", "leftclick"}));
}

TEST_F(MouseSourceTest, MovingBetweenPressAndReleaseMakesNoClick) {
  term.mouse(0, 5, 5);
  term.mouse(1, 5, 5);
  term.mouse(1, 6, 5);
  term.mouse(0, 6, 5);
  EXPECT_EQ(events(), (Names{"move", "leftdown", "move", "leftup"}));
}

TEST_F(MouseSourceTest, PressAtANewCellIsAMoveThenThePress) {
  term.click(9, 3);
  EXPECT_EQ(events(), (Names{"move", "leftdown", "leftup", "leftclick"}));
}

TEST_F(MouseSourceTest, AltWithLeftPressIsInspect) {
  term.mouse(0, 5, 5);
  term.mouse(1, 5, 5, kShiftAlt);
  term.mouse(0, 5, 5);
  // The inspect event takes the place of leftdown; the release still gives leftup, but no
  // leftclick follows.
  EXPECT_EQ(events(), (Names{"move", "inspect", "leftup"}));
}

TEST_F(MouseSourceTest, RightAndMiddleButtons) {
  term.mouse(0, 1, 1);
  // The first argument is the button state: 1 is left, 2 right, 4 middle, and 0 means released.
  term.mouse(2, 1, 1);
  term.mouse(0, 1, 1);
  term.mouse(4, 1, 1);
  term.mouse(0, 1, 1);
  EXPECT_EQ(events(), (Names{"move", "rightdown", "rightup", "rightclick", "middledown",
                             "middleup", "middleclick"}));
}

TEST_F(MouseSourceTest, NoMouseLeavesTheSourceUninstalled) {
  // Without this reset the assignment below would build the new application while the old one
  // still existed.
  app.reset();
  term.setMousePresent(false);
  app = std::make_unique<TestApplication>();
  EXPECT_FALSE(eventSources().mouse->installed);
}

}  // namespace
}  // namespace tavik
