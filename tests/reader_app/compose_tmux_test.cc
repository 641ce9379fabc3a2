// Writing with a real editor in a real terminal: tavik hands the terminal to
// ed or vi, takes it back, repaints, and queues what was written.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/batch_generator.h"
#include "tests/support/news_base.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace tavik::testing {
namespace {

class ComposeInTmux : public ::testing::Test, public TmuxSession {
 protected:
  ComposeInTmux() : TmuxSession("tavik-compose") {}
  void SetUp() override {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }

  // A news base whose Editor is editor, with one article in misc.test.
  void makeBase(const std::string& editor) {
    base_ = std::make_unique<NewsBase>(std::vector<Group>{{"misc.test", "test"}}, true,
                                       "Editor = " + editor + "\r\nMailLog =\r\nNewsLog =\r\n");
    std::string text = makeArticle({"From: poster@example.org", "Newsgroups: misc.test",
                                    "Subject: Alpha", "Message-ID: <t1@example.org>"},
                                   "First alpha.\n");
    base_->addBatch("batch1", "#! rnews " + std::to_string(text.size()) + "\n" + text);
    ProgramResult filed = base_->run("batch/tavbatch");
    ASSERT_EQ(filed.exitCode, 0) << filed.out << filed.err;
  }

  void startTavik() {
    std::string program = TAVIK_BINARY_DIR "/reader/tavik";
    startSession(program + "; echo EXIT=$?; sleep 60", base_->root(),
                 "-e TERM=xterm-256color -e HOME=" + base_->root() + " -e TAVIK=" + base_->root());
  }
  // Opens the article and asks for a follow-up; the quote dialog is
  // confirmed, so the editor runs next.
  void followUp() {
    startTavik();
    ASSERT_TRUE(waitFor("News Groups")) << screenText();
    keys("Down Down Enter");
    ASSERT_TRUE(waitFor("Thread List")) << screenText();
    keys("Enter");
    ASSERT_TRUE(waitFor(":Alpha")) << screenText();
    keys("M-c");
    ASSERT_TRUE(waitFor("Quote Article")) << screenText();
    keys("Enter");
  }
  // After the editor: the reader's own screen again, with the header dialog.
  void expectReaderBackWithHeaderDialog() {
    ASSERT_TRUE(waitFor("Article Header")) << screenText();
    std::string shown = screenText();
    EXPECT_EQ(shown.rfind("Article Thread Group Search Write article", 0), 0u) << shown;
    EXPECT_NE(shown.find("Groups:       misc.test"), std::string::npos) << shown;
    keys("Enter");
    ASSERT_TRUE(waitFor("R:Alpha")) << screenText();
    keys("M-F4");
    ASSERT_TRUE(waitFor("EXIT=0")) << screenText();
  }
  std::string queuedText() { return readFile(base_->root() + "spool/mqueue/2.txt"); }

  std::unique_ptr<NewsBase> base_;
};

TEST_F(ComposeInTmux, EdGetsTheTerminalAndTheReaderTakesItBack) {
  makeBase("ed %s");
  followUp();
  // The reader's screen goes; ed prints the size of post.tmp on the plain
  // terminal.
  ASSERT_TRUE(waitForGone("F10 for menu")) << screenText();
  ASSERT_TRUE(waitFor(std::to_string(readFile(base_->root() + "post.tmp").size()))) << screenText();
  keys("a Enter 'Written in ed.' Enter . Enter w Enter q Enter");
  expectReaderBackWithHeaderDialog();
  std::string text = queuedText();
  EXPECT_NE(text.find("\r\n> First alpha.\r\nWritten in ed.\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nSubject: Re: Alpha\r\n"), std::string::npos);
}

TEST_F(ComposeInTmux, ViWritesAFollowUpAndQuittingWithoutWritingSendsNothing) {
  if (std::system("command -v vi >/dev/null 2>&1") != 0) GTEST_SKIP() << "no vi";
  makeBase("vi %s");
  followUp();
  ASSERT_TRUE(waitFor("post.tmp")) << screenText();
  keys("G o 'Written in vi.' Escape ':wq' Enter");
  expectReaderBackWithHeaderDialog();
  EXPECT_NE(queuedText().find("\r\nWritten in vi.\r\n"), std::string::npos) << queuedText();

  followUp();
  ASSERT_TRUE(waitFor("post.tmp")) << screenText();
  keys("':q!' Enter");
  ASSERT_TRUE(waitFor("Nothing in post.tmp")) << screenText();
  keys("Enter");
  ASSERT_TRUE(waitForGone("Nothing in post.tmp")) << screenText();
  keys("M-F4");
  ASSERT_TRUE(waitFor("EXIT=0")) << screenText();
  EXPECT_FALSE(fileExists(base_->root() + "spool/mqueue/3.txt"));
}

}  // namespace
}  // namespace tavik::testing
