/*
 * Checks what commands answer when executed, which help keys do what, and how a vertical cluster
 * spreads its children. The answer of a close command matters most: 1 after deleting another
 * window, -1 when the window is the one whose loop executes it, 0 without a window.
 */
#include "ui/command.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/terminal_keys.h"
#include "ui/application.h"
#include "ui/cluster.h"
#include "ui/text.h"
#include "ui/window.h"
#include "ui_fixture.h"

namespace tavik {
namespace {

using CommandTest = UiTest;

int twice(const std::string& argument) { return static_cast<int>(argument.size()) * 2; }

TEST_F(CommandTest, FunctionCommandPassesItsArgument) {
  FunctionCommand command(twice);
  EXPECT_EQ(executeCommand(&command, "abc"), 6);
  Command* copy = command.clone();
  EXPECT_EQ(executeCommand(copy, "ab"), 4);
  delete copy;
  Command plain;
  EXPECT_EQ(plain.execute("x"), 1);
}

TEST_F(CommandTest, CloseCommandComparesTheNameObjectNotItsText) {
  Window* a = new Window(0, 0, 9, 9, nullptr, ColorDefault, "same");
  Window* b = new Window(10, 0, 19, 9, nullptr, ColorDefault, "same");
  app->add(a);
  app->add(b);
  // Executed in b's loop, a close of a deletes a, although the texts match.
  EXPECT_EQ((new CloseWindowCommand(a))->execute(b->name()), 1);
  EXPECT_FALSE(app->holds(a));
  EXPECT_EQ((new CloseWindowCommand(b))->execute(b->name()), -1);
  EXPECT_TRUE(app->holds(b));
  CloseWindowCommand none(nullptr);
  EXPECT_EQ(none.execute(b->name()), 0);
}

TEST_F(CommandTest, HelpKeysNeedAHelpFile) {
  struct Viewer : HelpViewer {
    void showIndex() override { shown += "index;"; }
    bool showTopic(const std::string& t) override {
      shown += t + ";";
      return t == "Keys help";
    }
    std::string shown;
  } viewer;
  KeyboardEvent f1;
  f1.key = kKeyF1;
  EXPECT_EQ(app->helpKeys(f1), 0);
  app->helpFile = &viewer;
  EXPECT_EQ(app->helpKeys(f1), 1);
  KeyboardEvent f9;
  f9.key = kKeyF9;
  app->helpKeys(f9);
  // The viewer knows only "Keys help", so the failed topic "Help for help" is followed by the
  // index.
  KeyboardEvent shf10;
  shf10.key = kKeyShiftF10;
  app->helpKeys(shf10);
  KeyboardEvent other;
  other.key = 'a';
  EXPECT_EQ(app->helpKeys(other), 0);
  EXPECT_EQ(viewer.shown, "index;Keys help;Help for help;index;");
  // The viewer is a local variable and must not stay reachable through app.
  app->helpFile = nullptr;
}

TEST_F(CommandTest, VExpandSpreadsSlackAsEqualGaps) {
  VCluster* c = new VCluster({new Text("a"), new Text("b"), new Text("c")}, "V",
                             kAlignLeft | kAlignVExpand);
  // Seven rows less three texts leave four, two for each gap: tops 0, 3 and 6.
  c->setHeight(7);
  EXPECT_EQ(c->child(0)->bounds.top, 0);
  EXPECT_EQ(c->child(1)->bounds.top, 3);
  EXPECT_EQ(c->child(2)->bounds.top, 6);
  VCluster* one = new VCluster({new Text("a")}, "V1", kAlignLeft | kAlignVExpand);
  one->setHeight(5);
  EXPECT_EQ(one->child(0)->bounds.top, 2);  // one child is centred
  delete c;
  delete one;
}

}  // namespace
}  // namespace tavik
