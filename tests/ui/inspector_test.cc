// The object inspector through Alt + left click: its description, the walk
// up through "Container", the highlight while open, and popup windows that
// stay open while inspected.

#include "ui/inspector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal_keys.h"
#include "tests/ui/ui_fixture.h"
#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/framed_window.h"
#include "ui/popup_window.h"
#include "ui/text.h"

namespace tavik {
namespace {

class InspectorTest : public UiTest {
 protected:
  InspectorTest() {
    button = new CommandButton("Press", nullptr);
    row = new HCluster({new Text("label"), button}, "Row");
    window = new FramedWindow(row, "Demo");
  }
  // Alt + left click on the first cell of an object of the demo window
  // (placed when it was built).
  void altClick(VObject* object) {
    Point at(object->bounds.left, object->bounds.top);
    if (object != window) {
      at.x += window->bounds.left;
      at.y += window->bounds.top;
    }
    term.mouse(0, at.x, at.y);
    term.click(at.x, at.y, kShiftAlt);
  }
  Inspector* top() { return dynamic_cast<Inspector*>(app->topWindow()); }
  void run() { app->run(window); }

  CommandButton* button;
  HCluster* row;
  FramedWindow* window;
};

TEST_F(InspectorTest, AltClickDescribesTheObjectAndContainerWalksUp) {
  struct Seen {
    VObject* object = nullptr;
    std::string screen;
    bool highlighted = false;
  };
  std::vector<Seen> seen;
  auto look = [&] {
    Seen s;
    if (Inspector* i = top()) s.object = i->object;
    s.screen = term.screenText();
    s.highlighted = button->hasState(kStateHighlighted);
    seen.push_back(s);
  };
  // The window is placed when it is built, so its cells are known now.
  altClick(button);
  term.then(look);
  term.key(kKeyEnter);  // "Container", which has the focus
  term.then(look);
  term.key(kKeyEsc);
  term.then(look);
  term.key(kKeyEsc);
  term.then(look);
  run();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].object, button);
  EXPECT_TRUE(seen[0].highlighted);
  EXPECT_NE(seen[0].screen.find("Button 'Press'@"), std::string::npos) << seen[0].screen;
  EXPECT_NE(seen[0].screen.find("Container:'Row'@"), std::string::npos);
  EXPECT_NE(seen[0].screen.find("Window:'Demo'@"), std::string::npos);
  EXPECT_NE(seen[0].screen.find("Container"), std::string::npos);
  EXPECT_NE(seen[0].screen.find("Esc=Cancel"), std::string::npos);
  EXPECT_NE(seen[0].screen.find("Inspector"), std::string::npos);
  EXPECT_EQ(seen[1].object, row);
  EXPECT_NE(seen[1].screen.find("Group 'Row'@"), std::string::npos) << seen[1].screen;
  EXPECT_NE(seen[1].screen.find("Align:"), std::string::npos);
  EXPECT_EQ(seen[2].object, button);  // back to the first
  EXPECT_EQ(seen[3].object, nullptr);
  EXPECT_FALSE(seen[3].highlighted);
  EXPECT_EQ(seen[3].screen.find("Inspector"), std::string::npos);
}

TEST_F(InspectorTest, ObjectWithoutContainerHasNoContainerButton) {
  std::string screen;
  VObject* inspected = nullptr;
  altClick(window);
  term.then([&] {
    screen = term.screenText();
    inspected = top() != nullptr ? top()->object : nullptr;
  });
  run();
  EXPECT_EQ(inspected, window);
  EXPECT_NE(screen.find("Window 'Demo'@"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Container:'NULL'@"), std::string::npos);
  EXPECT_EQ(screen.find("[Container]"), std::string::npos);
  EXPECT_EQ(screen.find(" Container "), std::string::npos);
}

TEST_F(InspectorTest, HighlightIsInvertedExactlyWhileOpen) {
  button->state |= kStateHighlighted;
  bool whileOpen = true;
  altClick(button);
  term.then([&] { whileOpen = button->hasState(kStateHighlighted); });
  term.key(kKeyEsc);
  run();
  EXPECT_FALSE(whileOpen);
  EXPECT_TRUE(button->hasState(kStateHighlighted));
}

TEST_F(InspectorTest, PopupWindowStaysOpenWhileInspected) {
  Text* content = new Text("popup text", "PopupText");
  PopupWindow* popup = new PopupWindow(content, kAlignLeft | kAlignTop, ColorDefault, "Popup");
  bool openWhileInspected = false;
  term.then([&] {
    app->add(popup);
    paintAll();
  });
  term.click(popup->bounds.left, popup->bounds.top, kShiftAlt);
  term.then([&] { openWhileInspected = top() != nullptr && app->holds(popup); });
  term.key(kKeyEsc);
  run();
  EXPECT_TRUE(openWhileInspected);
  EXPECT_EQ(popup->hold, 0);
  if (!app->holds(popup)) delete popup;
}

TEST_F(InspectorTest, TwoQuickEscapesCloseOneInspector) {
  altClick(button);
  term.key(kKeyEnter);  // a second inspector, on the row
  term.type("\x1b\x1b");
  VObject* left = nullptr;
  term.then([&] { left = top() != nullptr ? top()->object : nullptr; });
  term.key(kKeyEsc);
  run();
  // The second Esc came while the second inspector was closing: the
  // first is still up.
  EXPECT_EQ(left, button);
  EXPECT_FALSE(button->hasState(kStateHighlighted));
}

}  // namespace
}  // namespace tavik
