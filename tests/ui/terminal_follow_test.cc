// The framework in a terminal that changes under it: a new size (SIGWINCH),
// a stop and continue (Ctrl-Z, SIGTSTP), a child program after which the
// terminal has another size.

#include <gtest/gtest.h>

#include <string>

#include "platform/terminal_keys.h"
#include "ui/framed_window.h"
#include "ui/menu_bar.h"
#include "ui/panel.h"
#include "ui/pop_window.h"
#include "ui/standard_dialogs.h"
#include "ui/text.h"
#include "ui_fixture.h"

namespace tavik {
namespace {

// A body that fills whatever it is given, in the window's colour.
class Filler : public ActiveObject {
 public:
  Filler() : ActiveObject(10, 3, "Filler") {}
  int maxWidth() override { return 10; }
  int maxHeight() override { return 3; }
};

// A hot key for ^Z, as a binding in tavik.ini would make one.
class CtrlZBinding : public ActiveObject {
 public:
  CtrlZBinding() : ActiveObject(1, 1, "Binding") {}
  int hotkey(KeyboardEvent& event) override {
    if (event.key != kKeyCtrlZ) return 0;
    ++used;
    return 1;
  }
  int used = 0;
};

class TerminalFollowTest : public UiTest {
 protected:
  TerminalFollowTest() : UiTest(80, 25) {}

  // A full-screen panel with a two-title menu bar, as the reader's main
  // window is built.
  void buildMain() {
    file = new MenuTitle("~File", kHotLetterKey,
                         {new MenuEntry("~New", FunctionCommand::Function(nullptr)),
                          new MenuEntry("~Quit", FunctionCommand::Function(nullptr))});
    bar = new MenuBar(kKeyF10, {file, new MenuTitle("~Edit", kHotLetterKey, {})});
    main = new Panel(bar, new Filler, "", ColorDefault, kAlignHExpand | kAlignVExpand);
    app->add(main);
    paintAll();
  }

  // Every cell of the screen holds what a paint put there: nothing is left
  // of the blank cells a resize starts with.
  bool everyCellPainted() const {
    for (int y = 0; y < term.rows(); ++y) {
      for (int x = 0; x < term.columns(); ++x) {
        if (term.attribute(x, y) == 0x07 || term.attribute(x, y) == 0) return false;
      }
    }
    return true;
  }

  std::string barRow() const { return row(0); }

  MenuTitle* file = nullptr;
  MenuBar* bar = nullptr;
  Panel* main = nullptr;
};

TEST_F(TerminalFollowTest, GrowingAndShrinkingLaysTheMainWindowOutAndRepaintsAll) {
  buildMain();
  struct Size {
    int columns;
    int rows;
  };
  for (Size s : {Size{120, 40}, Size{60, 20}, Size{80, 25}}) {
    term.resize(s.columns, s.rows);
    term.then([&, s] {
      EXPECT_EQ(screen->bounds.width(), s.columns);
      EXPECT_EQ(main->bounds.width(), s.columns);
      EXPECT_EQ(main->bounds.height(), s.rows);
      EXPECT_EQ(barRow().substr(s.columns - 12), "F10 for menu") << s.columns;
      EXPECT_EQ(barRow().substr(0, 11), "File Edit  ");
      EXPECT_TRUE(everyCellPainted()) << s.columns << "x" << s.rows;
    });
  }
  app->run(nullptr);
  EXPECT_EQ(term.columns(), 80);
}

TEST_F(TerminalFollowTest, WindowsAreCentredAgainOrMovedAndCutToFit) {
  buildMain();
  Dialog* box = new Dialog(new Text("hello"), "Box");  // 7 x 3, centred
  app->add(box);
  Window* fixed = new Window(60, 20, 79, 24, new Text("fixed"), ColorDefault, "Fixed");
  app->add(fixed);
  paintAll();
  term.resize(40, 12);
  term.then([&] {
    EXPECT_EQ(box->bounds, Rectangle(16, 4, 22, 6));
    EXPECT_EQ(row(5, 17, 5), "hello");
    EXPECT_TRUE(screen->bounds.encloses(fixed->bounds));
    EXPECT_EQ(fixed->bounds.right, 39);
    EXPECT_EQ(fixed->bounds.bottom, 11);
    EXPECT_TRUE(everyCellPainted());
  });
  term.resize(100, 30);
  term.then([&] {
    EXPECT_EQ(box->bounds, Rectangle(46, 13, 52, 15));
    EXPECT_EQ(fixed->bounds, Rectangle(60, 20, 79, 24));  // back where it was put
  });
  app->run(nullptr);
}

TEST_F(TerminalFollowTest, AOneCellScreenAndBackLeavesEverythingAsItWas) {
  buildMain();
  Window* fixed = new Window(50, 10, 69, 14, new Text("fixed"), ColorDefault, "Fixed");
  app->add(fixed);
  Dialog* box = new Dialog(new Text("hello"), "Box");
  app->add(box);
  paintAll();
  std::string before = term.screenText();
  for (int columns : {1, 3, 120}) {
    term.resize(columns, 1);
    term.resize(1, columns);
  }
  term.resize(80, 25);
  term.then([&] {
    EXPECT_EQ(term.screenText(), before);
    EXPECT_EQ(fixed->bounds, Rectangle(50, 10, 69, 14));
  });
  app->run(nullptr);
}

TEST_F(TerminalFollowTest, ResizeDuringAModalDialogRecentresIt) {
  buildMain();
  term.resize(50, 15);
  term.then([&] {
    // "Note" is the message; the box stays centred on the new screen.
    int y = -1;
    for (int r = 0; r < 15; ++r) {
      if (row(r).find("Note") != std::string::npos) y = r;
    }
    ASSERT_GT(y, 0) << term.screenText();
    int x = static_cast<int>(row(y).find("Note"));
    EXPECT_NEAR(x + 2, 25, 4);
    EXPECT_NEAR(y, 7, 2);
    EXPECT_TRUE(everyCellPainted());
  });
  term.key(kKeyEnter);
  messageBox("Note", ColorAlert);
  EXPECT_EQ(app->modal, nullptr);
}

TEST_F(TerminalFollowTest, AnOpenMenuStaysBelowItsTitleAcrossAResize) {
  buildMain();
  term.key(0x2100);  // Alt+F
  term.resize(30, 8);
  term.then([&] {
    ASSERT_TRUE(file->list->isOpen());
    Window* popup = file->list->popup;
    EXPECT_EQ(popup->bounds.left, 0);
    EXPECT_EQ(popup->bounds.top, 1);
    EXPECT_NE(row(2).find("New"), std::string::npos) << term.screenText();
    EXPECT_NE(row(3).find("Quit"), std::string::npos);
  });
  term.key(kKeyEsc);
  term.key(kKeyEsc);
  app->run(nullptr);
}

TEST_F(TerminalFollowTest, AMenuCutByASmallScreenIsWholeWhenThereIsRoomAgain) {
  buildMain();
  term.resize(30, 3);  // room for a list of one entry
  term.key(0x2100);    // Alt+F
  term.then([&] { EXPECT_EQ(file->list->popup->bounds.height(), 3); });
  term.resize(30, 10);  // open across the resize
  term.then([&] { EXPECT_NE(row(3).find("Quit"), std::string::npos) << term.screenText(); });
  term.key(kKeyEsc);
  term.key(kKeyEsc);
  term.resize(30, 3);
  term.key(0x2100);
  term.key(kKeyEsc);
  term.key(kKeyEsc);
  term.resize(30, 10);
  term.key(0x2100);  // opened again at the larger size
  term.then([&] { EXPECT_NE(row(3).find("Quit"), std::string::npos) << term.screenText(); });
  term.key(kKeyEsc);
  term.key(kKeyEsc);
  app->run(nullptr);
}

TEST_F(TerminalFollowTest, NarrowBarShowsItsTitlesAndNoKeyTextOverThem) {
  buildMain();
  // The titles take 10 columns; "F10 for menu" needs 12 more and a gap.
  for (int columns : {22, 15, 8}) {
    term.resize(columns, 10);
    term.then([&, columns] {
      EXPECT_EQ(barRow().find("F10"), std::string::npos) << columns;
      EXPECT_EQ(barRow().substr(0, 4), "File") << columns;
    });
  }
  term.resize(23, 10);
  term.then([&] { EXPECT_EQ(barRow(), "File Edit  F10 for menu"); });
  app->run(nullptr);
}

TEST_F(TerminalFollowTest, ResumeTakesTheSizeTheTerminalHasThenAndRepaints) {
  buildMain();
  Window* note = new Window(50, 15, 70, 20, new Text("kept"), ColorDefault, "Note");
  app->add(note);
  paintAll();
  struct Size {
    int columns;
    int rows;
  };
  for (Size s : {Size{80, 25}, Size{40, 12}, Size{100, 30}}) {
    app->suspend();
    EXPECT_FALSE(term.isOpen());
    EXPECT_FALSE(term.mouseInstalled());
    term.setSizeForNextOpen(s.columns, s.rows);
    app->resume();
    EXPECT_TRUE(term.isOpen());
    EXPECT_TRUE(term.mouseInstalled());
    EXPECT_EQ(screen->bounds, Rectangle(s.columns, s.rows));
    EXPECT_TRUE(screen->bounds.encloses(note->bounds));
    EXPECT_EQ(row(note->bounds.top, note->bounds.left, 4), "kept") << s.columns;
    EXPECT_EQ(barRow().substr(s.columns - 12), "F10 for menu");
    EXPECT_TRUE(everyCellPainted());
  }
}

TEST_F(TerminalFollowTest, CtrlZAndAStopRequestStopTheProgramAndRepaintAfter) {
  buildMain();
  term.key(kKeyCtrlZ);
  term.then([&] {
    EXPECT_EQ(term.stops(), 1);
    EXPECT_EQ(term.opens(), 2);  // the terminal taken again
    EXPECT_TRUE(term.mouseInstalled());
    EXPECT_TRUE(everyCellPainted());
  });
  term.stop();
  term.then([&] {
    EXPECT_EQ(term.stops(), 2);
    EXPECT_EQ(term.opens(), 3);
    EXPECT_EQ(barRow().substr(68), "F10 for menu");
  });
  app->run(nullptr);
}

TEST_F(TerminalFollowTest, CtrlZBoundToACommandDoesNotStop) {
  buildMain();
  CtrlZBinding* binding = new CtrlZBinding;
  main->add(binding);
  term.key(kKeyCtrlZ);
  app->run(nullptr);
  EXPECT_EQ(binding->used, 1);
  EXPECT_EQ(term.stops(), 0);
}

}  // namespace
}  // namespace tavik
