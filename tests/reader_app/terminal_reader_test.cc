// The reader in a terminal as users have it: resized with its windows open,
// started narrow, stopped with Ctrl-Z, driven by the mouse, told of a
// critical error.

#include <string>

#include "tests/reader_app/reader_app_news.h"
#include "ui/application.h"
#include "ui/screen.h"

namespace tavik::testing {
namespace {

class TerminalReaderTest : public ReaderNewsTest {
 protected:
  explicit TerminalReaderTest(int columns = 80, int rows = 25) : ReaderNewsTest(columns, rows) {}

  void makeNews(const std::string& extraIni = "") {
    makeBase({{"misc.test", "test"}}, extraIni);
    std::string longLine(100, 'x');
    file({post("misc.test", "Alpha", "First alpha.\n" + longLine + "\n"),
          post("misc.test", "Beta", "Beta body.\n")});
  }

  // Every window on the screen lies inside it.
  bool windowsInsideTheScreen() const {
    for (int i = 0; i < application->windows.count(); ++i) {
      if (!tavik::screen->bounds.encloses(application->windows.at(i)->bounds)) return false;
    }
    return true;
  }
};

class WideReaderTest : public TerminalReaderTest {
 protected:
  WideReaderTest() : TerminalReaderTest(120, 40) {}
};

TEST_F(WideReaderTest, ShrinkingAndGrowingWithAnArticleOpenKeepsEveryWindowOnTheScreen) {
  makeNews();
  startApp();
  term().key(kKeyDown);
  term().key(kKeyEnter);  // misc.test
  term().key(kKeyEnter);  // Alpha
  struct Size {
    int columns;
    int rows;
  };
  for (Size s : {Size{80, 24}, Size{132, 50}, Size{60, 20}}) {
    term().resize(s.columns, s.rows);
    term().then([this, s] {
      ASSERT_NE(reader().articleWindow(), nullptr);
      EXPECT_TRUE(windowsInsideTheScreen()) << s.columns << "x" << s.rows;
      // The titles take 60 columns; the key text shows where it fits.
      EXPECT_EQ(row(0).substr(s.columns - 12) == "F10 for menu", s.columns >= 74) << row(0);
      EXPECT_EQ(row(1).rfind("[->] [>>]", 0), 0u);
      // The article view's frame ends inside the screen (its top-right
      // corner is drawn below the two header lines) where the wrapped text
      // fits; on a narrower screen the window is cut.
      Window* article = reader().articleWindow();
      EXPECT_LE(article->bounds.right, s.columns - 1);
      if (s.columns >= 80) {
        EXPECT_EQ(term().character(article->bounds.right, article->bounds.top + 2), 0xBF)
            << screen();
      }
      EXPECT_NE(screen().find("Group: misc.test"), std::string::npos) << screen();
    });
  }
  run();
}

TEST_F(TerminalReaderTest, AGroupListStartedSmallGrowsWithTheTerminal) {
  makeBase({{"misc.a", "a"}, {"misc.b", "b"}, {"misc.c", "c"}, {"misc.d", "d"}});
  startApp();
  term().resize(100, 6);  // room for two group rows: junk and misc.a
  term().then([this] {
    EXPECT_EQ(rowWith("misc.a"), 4);
    EXPECT_EQ(rowWith("misc.b"), -1);
  });
  term().resize(100, 30);
  term().then([this] {
    EXPECT_EQ(rowWith("misc.d"), 7) << screen();
    EXPECT_EQ(row(0).substr(88), "F10 for menu");
  });
  run();
}

class NarrowReaderTest : public TerminalReaderTest {
 protected:
  NarrowReaderTest() : TerminalReaderTest(50, 20) {}
};

TEST_F(NarrowReaderTest, MenusStayReadableOnANarrowScreen) {
  makeNews();
  startApp();
  std::string bar, help;
  term().then([&] { bar = row(0); });
  term().key(kKeyF10);
  term().key(kKeyLeft);  // from "Article" round to "Help"
  term().key(kKeyEnter);
  term().then([&] { help = screen(); });
  term().key(kKeyEsc);
  term().key(kKeyEsc);
  run();
  EXPECT_EQ(bar.rfind("Article Thread Group Search Write article Options", 0), 0u) << bar;
  EXPECT_EQ(bar.find("F10"), std::string::npos) << bar;
  for (const char* item : {"Help for help", "Keys help", "Help index", "About tavik"})
    EXPECT_NE(help.find(item), std::string::npos) << item << "\n" << help;
}

TEST_F(TerminalReaderTest, DoubleClickOnAGroupOpensIt) {
  makeNews();
  startApp();
  int x = 12;
  int y = 4;  // misc.test, below junk
  term().then([&] { ASSERT_NE(row(y).find("misc.test"), std::string::npos) << screen(); });
  term().click(x, y);
  term().click(x, y);
  run();
  ASSERT_NE(threads(), nullptr) << screen();
  EXPECT_NE(rowWith("Thread List"), -1) << screen();
  EXPECT_NE(rowWith("Alpha"), -1);
}

TEST_F(TerminalReaderTest, CtrlZStopsTheReader) {
  makeNews();
  startApp();
  term().key(kKeyCtrlZ);
  run();
  EXPECT_EQ(term().stops(), 1);
  EXPECT_NE(rowWith("News Groups"), -1) << screen();
}

TEST_F(TerminalReaderTest, CtrlZBoundInTavikIniRunsItsCommandInstead) {
  makeNews("Group/Last = ^Z\r\n");
  startApp();
  term().key(kKeyCtrlZ);
  run();
  EXPECT_EQ(term().stops(), 0);
  EXPECT_EQ(groupList().selected(), groupIndex("misc.test"));
}

TEST_F(TerminalReaderTest, ACriticalErrorReachesTheUser) {
  makeNews();
  startApp();
  std::string shot;
  term().criticalError('A', 0x0000, 2);
  term().then([&] { shot = screen(); });
  term().key(kKeyEnter);
  run();
  EXPECT_NE(shot.find("Hardware error : Drive A : Code 0000"), std::string::npos) << shot;
  EXPECT_NE(shot.find("Drive not ready"), std::string::npos) << shot;
}

}  // namespace
}  // namespace tavik::testing
