// The real tavik in a terminal: tmux with a fixed size on a news base filed
// by tavbatch, keys sent with send-keys, the screen read with capture-pane.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/run_program.h"

#include "tests/support/batch_generator.h"
#include "tests/support/news_base.h"
#include "tests/support/temp_dir.h"

namespace tavik::testing {
namespace {


std::string newsArticle(const std::string& subject, const std::string& body, int serial) {
  return makeArticle({"From: poster@example.org", "Newsgroups: misc.test", "Subject: " + subject,
                      "Message-ID: <t" + std::to_string(serial) + "@example.org>"},
                     body);
}

class TavikInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tavik::testing::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    base_ = std::make_unique<NewsBase>(std::vector<Group>{{"misc.test", "test"}});
    std::string batch;
    int serial = 0;
    for (const std::string& text :
         {newsArticle("Alpha", "First alpha.\n", ++serial), newsArticle("Beta", "Beta.\n", ++serial),
          newsArticle("Re: Alpha", "Second alpha.\n", ++serial),
          newsArticle("Gamma", "Gamma.\n", ++serial)})
      batch += "#! rnews " + std::to_string(text.size()) + "\n" + text;
    base_->addBatch("batch1", batch);
    ProgramResult filed = base_->run("batch/tavbatch");
    ASSERT_EQ(filed.exitCode, 0) << filed.out << filed.err;
    static int counter = 0;
    socket_ = "tavik-reader-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
  }

  void TearDown() override {
    if (!socket_.empty()) tmux("kill-server");
  }

  // Starts tavik in a new session; the shell reports its exit code.
  void startTavik(const std::string& arguments = "") {
    tmux("kill-server");
    std::string program = TAVIK_BINARY_DIR "/reader/tavik";
    // A new session can reach the server that kill-server is still taking
    // down (more often on a loaded machine): then there is no session, and
    // it is made again.
    for (int attempt = 0; attempt < 50; ++attempt) {
      tmux("new-session -d -x 80 -y 25 -c " + base_->root() + " -e TERM=xterm-256color -e TAVIK=" +
           base_->root() + " '" + program + " " + arguments + "; echo EXIT=$?; sleep 60'");
      if (std::system(("tmux -L " + socket_ + " -f /dev/null has-session 2>/dev/null").c_str()) == 0)
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  std::string tmux(const std::string& args) {
    return tavik::testing::commandOutput("tmux -L " + socket_ + " -f /dev/null " + args + " 2>/dev/null");
  }
  void keys(const std::string& args) { tmux("send-keys " + args); }
  std::string screenText() { return tmux("capture-pane -p"); }

  bool waitFor(const std::string& text, int ms = 15000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      if (screenText().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Waits until the screen differs from before (a key was handled), then
  // a little longer for the rest of the repaint.
  void waitForChange(const std::string& before, int ms = 3000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end && screenText() == before)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  std::unique_ptr<NewsBase> base_;
  std::string socket_;
};

TEST_F(TavikInTmux, ReadsAnArticleLeavesWithExitProgramAndFindsItReadNextTime) {
  startTavik();
  ASSERT_TRUE(waitFor("F10 for menu")) << screenText();
  ASSERT_TRUE(waitFor("News Groups")) << screenText();
  std::string first = screenText();
  EXPECT_NE(first.find("Article Thread Group Search Write article Options Exit Help"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("[->] [>>] [<<] [Art?] [MkRd] [Kill]"), std::string::npos) << first;
  EXPECT_NE(first.find("   4    4 misc.test"), std::string::npos) << first;

  keys("Down Down Enter");
  ASSERT_TRUE(waitFor("Thread List")) << screenText();
  EXPECT_TRUE(waitFor("   2    2 Alpha")) << screenText();
  keys("Enter");
  ASSERT_TRUE(waitFor("Group: misc.test")) << screenText();
  EXPECT_TRUE(waitFor("U:Alpha")) << screenText();
  EXPECT_TRUE(waitFor("First alpha.")) << screenText();
  keys("C-r");  // Article/mark Read
  EXPECT_TRUE(waitFor("R:Alpha")) << screenText();
  keys("Escape Escape");
  ASSERT_TRUE(waitFor("   3    4 misc.test")) << screenText();

  keys("M-e");
  ASSERT_TRUE(waitFor("Exit program")) << screenText();
  keys("e");
  ASSERT_TRUE(waitFor("EXIT=0")) << screenText();
  EXPECT_NE(readFile(base_->baseDir() + "tester.nrc").find("misc.test 1 "), std::string::npos);

  startTavik();
  ASSERT_TRUE(waitFor("   3    4 misc.test")) << screenText();
  keys("Down Down Enter");
  ASSERT_TRUE(waitFor("Thread List")) << screenText();
  EXPECT_TRUE(waitFor("   1    2 Alpha")) << screenText();
  keys("Enter");
  EXPECT_TRUE(waitFor("R:Alpha")) << screenText();
  keys("M-F4");  // Exit/Exit program's key
  EXPECT_TRUE(waitFor("EXIT=0")) << screenText();
}

TEST_F(TavikInTmux, TabAloneReadsTheWholeNewsBaseAndTheNextStartFindsNothingUnread) {
  startTavik();
  ASSERT_TRUE(waitFor("   4    4 misc.test")) << screenText();
  bool done = false;
  // Four articles in three threads take a dozen presses; a few more are
  // allowed, not an endless walk.
  for (int presses = 0; presses < 20 && !done; ++presses) {
    std::string before = screenText();
    keys("Tab");
    waitForChange(before);
    done = screenText().find("No more unread messages") != std::string::npos;
  }
  ASSERT_TRUE(done) << screenText();
  keys("Enter");
  ASSERT_TRUE(waitFor("        4 misc.test")) << screenText();
  keys("M-F4");
  ASSERT_TRUE(waitFor("EXIT=0")) << screenText();

  startTavik();
  ASSERT_TRUE(waitFor("        4 misc.test")) << screenText();
  keys("Tab");
  EXPECT_TRUE(waitFor("No more unread messages")) << screenText();
  std::string alerted = screenText();
  keys("Enter");
  waitForChange(alerted);
  keys("M-F4");
  EXPECT_TRUE(waitFor("EXIT=0")) << screenText();
}

// PC blue background (the default colour set's 1Fh) in the terminal's
// colour sequences.
bool showsBlue(const std::string& screen) {
  return screen.find("44m") != std::string::npos || screen.find(";44") != std::string::npos;
}

TEST_F(TavikInTmux, OnlyAFirstArgumentOfExactlyMinusMChoosesMonochrome) {
  struct Case {
    const char* arguments;
    bool colour;
  };
  for (const Case& c : {Case{"-M", true}, Case{"x -m", true}, Case{"-m", false}, Case{"/m", false}}) {
    startTavik(c.arguments);
    ASSERT_TRUE(waitFor("News Groups")) << screenText();
    EXPECT_EQ(showsBlue(tmux("capture-pane -p -e")), c.colour) << c.arguments;
    keys("M-F4");
    ASSERT_TRUE(waitFor("EXIT=0")) << screenText();
  }
}

TEST(TavikProgram, IncompleteSettingsAskForTavsetupWithoutOpeningTheScreen) {
  NewsBase base;
  std::string ini = base.root() + "tavik.ini";
  std::string text = readFile(ini);
  std::size_t editor = text.find("Editor = true\r\n");
  ASSERT_NE(editor, std::string::npos);
  text.erase(editor, 15);
  writeFile(ini, text);
  ProgramResult result = base.run("reader/tavik");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "Cannot find Editor in tavik.ini\nPlease run tavsetup\n");
}

TEST_F(TavikInTmux, MailboxMessageDeletedAndPurgedAtExitProgram) {
  const std::string mailbox = base_->root() + "spool/mail/tester.txt";
  const std::string original = readFile(std::string(TAVIK_SOURCE_DIR) + "/tests/data/mail/python.mbox");
  writeFile(mailbox, original);
  startTavik();
  ASSERT_TRUE(waitFor("   3    4 Mail-tester")) << screenText();
  keys("Enter");  // the mailbox is the first group
  ASSERT_TRUE(waitFor("Report attached")) << screenText();
  keys("Down Enter");
  ASSERT_TRUE(waitFor("U:Quoting test")) << screenText();
  EXPECT_TRUE(waitFor(">From here on")) << screenText();
  keys("C-d");  // Article/Delete
  ASSERT_TRUE(waitFor("D:Quoting test")) << screenText();
  keys("M-F4");
  ASSERT_TRUE(waitFor("EXIT=0")) << screenText();
  const std::size_t second = original.find("From bob@");
  const std::size_t third = original.find("From dave@");
  const std::size_t fourth = original.find("From carol@");
  const std::string separator = "\x01\x01\x01\x01\r\n";
  EXPECT_EQ(readFile(mailbox), original.substr(0, second) + separator +
                                   original.substr(third, fourth - third) + separator +
                                   original.substr(fourth) + separator);
  startTavik();
  EXPECT_TRUE(waitFor("   2    3 Mail-tester")) << screenText();
  keys("M-F4");
  EXPECT_TRUE(waitFor("EXIT=0")) << screenText();
}

}  // namespace
}  // namespace tavik::testing
