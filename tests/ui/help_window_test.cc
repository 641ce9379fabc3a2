// Help windows through the input path: the help keys, the index, paging,
// links by key and by mouse, and nothing at all without a help file.

#include "ui/help_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/terminal_keys.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/ui_fixture.h"
#include "ui/help_file.h"
#include "ui/help_source.h"
#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/text.h"

namespace tavik {
namespace {

const char kSource[] =
    "@topic Alpha\n"
    "alpha page, see {Beta} or {the keys|Keys help}\n"
    "@topic Beta\n"
    "beta page\n"
    "@topic Keys help\n"
    "keys page\n"
    "@topic Help for help\n"
    "help on help\n";

class HelpWindowTest : public UiTest {
 protected:
  void SetUp() override {
    base = new FramedWindow(new Text("the base window"), "Base");
  }

  void openHelp() {
    std::string out, error;
    ASSERT_TRUE(compileHelp(kSource, &out, &error)) << error;
    testing::writeFile(dir.file("t.HLP"), out);
    HelpFile* help = new HelpFile;
    ASSERT_TRUE(help->load(dir.file("t.HLP")));
    app->helpFile = help;
  }

  // The topic of the top help window; -2 for none (-1 is the index).
  int shown() {
    auto* w = dynamic_cast<HelpWindow*>(app->topWindow());
    return w != nullptr ? w->topic : -2;
  }
  int helpWindows() {
    int n = 0;
    for (int i = 0; i < app->windows.count(); ++i)
      n += dynamic_cast<HelpWindow*>(app->windows.at(i)) != nullptr;
    return n;
  }
  // Keys, then what the screen shows once they were handled.
  void expectAfter(std::initializer_list<uint16_t> keys, std::function<void()> check) {
    for (uint16_t k : keys) term.key(k);
    term.then(check);
  }
  void run() { app->run(base); }
  // Opens a topic once the loop runs (above the base window).
  void showFirst(const char* title) {
    term.then([this, title] { app->helpFile->showTopic(title); });
  }
  // Where the window of a topic is placed.
  Rectangle boundsOf(const char* title) {
    HelpFile* help = currentHelpFile();
    HelpTopic topic;
    EXPECT_TRUE(help->readTopic(help->findTopic(title), &topic));
    HelpWindow* w = HelpWindow::forTopic(*help, 0, topic);
    Rectangle r = w->bounds;
    delete w;
    return r;
  }

  testing::TempDir dir;
  Window* base = nullptr;
};

TEST_F(HelpWindowTest, WithoutHelpFileNoRequestShowsAnything) {
  for (uint16_t k : {kKeyF1, kKeyF9, kKeyShiftF10}) term.key(k);
  int windowsSeen = -1;
  term.then([&] { windowsSeen = app->windows.count(); });
  run();
  EXPECT_EQ(windowsSeen, 1);
  EXPECT_EQ(base->help(), 0);
}

TEST_F(HelpWindowTest, HelpKeysOpenIndexKeysHelpAndHelpForHelp) {
  openHelp();
  std::vector<int> topics;
  auto record = [&] { topics.push_back(shown()); };
  expectAfter({kKeyF1}, record);         // the index
  expectAfter({kKeyEsc, kKeyF9}, record);  // Keys help
  expectAfter({kKeyShiftF10}, record);   // replaces it with Help for help
  expectAfter({kKeyF1}, record);         // a topic's F1: the index
  expectAfter({kKeyF1}, record);         // the index's F1: Help for help
  int count = 0;
  term.then([&] { count = helpWindows(); });
  run();
  EXPECT_EQ(topics, (std::vector<int>{-1, 2, 3, -1, 3}));
  EXPECT_EQ(count, 1);  // each replaced the one before
}

TEST_F(HelpWindowTest, IndexListsTitlesInOrderAndOpensTheChosenOne) {
  openHelp();
  std::string screen;
  int topic = -2;
  term.key(kKeyF1);
  term.then([&] { screen = term.screenText(); });
  term.key(kKeyDown);  // Beta
  term.key(kKeyEnter);
  term.then([&] { topic = shown(); });
  run();
  std::size_t alpha = screen.find("Alpha"), beta = screen.find("Beta");
  std::size_t hfh = screen.find("Help for help"), keys = screen.find("Keys help");
  ASSERT_NE(keys, std::string::npos) << screen;
  EXPECT_LT(alpha, beta);
  EXPECT_LT(beta, hfh);
  EXPECT_LT(hfh, keys);
  EXPECT_NE(screen.find("Help Index"), std::string::npos);
  EXPECT_EQ(topic, 1);
}

TEST_F(HelpWindowTest, PgUpAndPgDnPageThroughTopicsAndStopAtTheEnds) {
  openHelp();
  std::vector<int> topics;
  auto record = [&] { topics.push_back(shown()); };
  showFirst("Alpha");
  expectAfter({kKeyPgUp}, record);
  expectAfter({kKeyPgDn}, record);
  expectAfter({kKeyPgDn, kKeyPgDn}, record);
  expectAfter({kKeyPgDn}, record);
  expectAfter({kKeyPgUp}, record);
  run();
  EXPECT_EQ(topics, (std::vector<int>{0, 1, 3, 3, 2}));
}

TEST_F(HelpWindowTest, LinksFollowByTabAndEnterAndByClick) {
  openHelp();
  std::vector<int> topics;
  std::string page;
  auto record = [&] { topics.push_back(shown()); };
  showFirst("Alpha");
  // The first link has the focus; Tab moves to the second.
  expectAfter({kKeyTab}, [&] { page = term.screenText(); });
  expectAfter({kKeyEnter}, record);
  term.key(kKeyEsc);
  showFirst("Alpha");
  // "Beta" starts at column 16 of the page's first row.
  Rectangle w = boundsOf("Alpha");
  term.click(w.left + 1 + 17, w.top + 1);
  term.then(record);
  run();
  EXPECT_NE(page.find("alpha page, see Beta or the keys"), std::string::npos) << page;
  EXPECT_EQ(topics, (std::vector<int>{2, 1}));
}

TEST_F(HelpWindowTest, MouseClosesOrOpensTheIndex) {
  openHelp();
  showFirst("Beta");
  int afterTitleClick = -2, afterRightClick = -2;
  Rectangle w = boundsOf("Beta");
  term.click(w.left + 2, w.top);
  term.then([&] { afterTitleClick = shown(); });
  term.key(kKeyEsc);
  showFirst("Beta");
  term.mouse(2, w.left + 2, w.top + 1);
  term.mouse(0, w.left + 2, w.top + 1);
  term.then([&] { afterRightClick = helpWindows(); });
  run();
  EXPECT_EQ(afterTitleClick, -1);
  EXPECT_EQ(afterRightClick, 0);
}

// Keys that arrive together reach the window before its close is carried
// out; it must close once (a second close deleted it twice).
TEST_F(HelpWindowTest, KeysBeforeTheCloseIsCarriedOutCloseOnce) {
  openHelp();
  showFirst("Alpha");
  term.type("\x1b\x1b");
  int left = -1;
  term.then([&] { left = helpWindows(); });
  showFirst("Alpha");
  term.type("\x1b\r");  // Esc, then Enter on the focused link
  term.then([&] { left += helpWindows(); });
  run();
  EXPECT_EQ(left, 0);
}

// F1 on an object asks for its own name's topic, then each container's,
// and the application shows the index when none is a title.
TEST_F(HelpWindowTest, F1GoesUpTheContainersToTheIndex) {
  openHelp();
  struct Case {
    const char* button;
    const char* window;
    int topic;
  } cases[] = {
      {"Beta", "Nothing", 1},     // the focused object's own topic
      {"Nothing", "Alpha", 0},    // its window's
      {"Nothing", "Neither", -1}, // the index
  };
  std::vector<int> seen;
  for (const Case& c : cases) {
    term.then([&, c] {
      FramedWindow* w = new FramedWindow(
          new HCluster({new CommandButton(c.button, nullptr)}, "NoTopicHere"), c.window);
      app->add(w);
    });
    term.key(kKeyF1);
    term.then([&] { seen.push_back(shown()); });
    term.key(kKeyEsc);
  }
  run();
  std::vector<int> expected;
  for (const Case& c : cases) expected.push_back(c.topic);
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace tavik
