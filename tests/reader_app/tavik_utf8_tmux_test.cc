// tavik in tmux with a UTF-8 locale: decoded and 8-bit text, wide CJK and
// emoji characters shown as such, and every frame straight beside them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/unicode_text.h"
#include "tests/support/batch_generator.h"
#include "tests/support/news_base.h"
#include "tests/support/run_program.h"
#include "tests/support/tmux_session.h"

namespace tavik::testing {
namespace {

// Runs the built reader inside a tmux session under a UTF-8 locale and checks what the terminal
// shows. SetUp makes a news base and files two articles through the batch program, and startTavik
// launches the reader on that base. The reader is a separate process, so the test waits for an
// expected text after sending keys before it looks at the screen. Straight frames are proved by
// comparing the cell columns of the border characters.
class TavikUtf8InTmux : public ::testing::Test, public TmuxSession {
 protected:
  TavikUtf8InTmux() : TmuxSession("tavik-utf8", true) {}

  void SetUp() override {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    // A skip returns from SetUp above, so base_ stays null; the test body that needs it does not
    // run then.
    base_ = std::make_unique<NewsBase>(std::vector<Group>{{"misc.test", "test"}});
    const std::vector<std::string> articles = {
        makeArticle({"From: Jörg <j@example.org>", "Newsgroups: misc.test", "Subject: =?UTF-8?Q?Caf=C3=A9_=E2=82=AC?=",
                     "Message-ID: <u1@example.org>", "MIME-Version: 1.0",
                     "Content-Type: text/plain; charset=iso-8859-15", "Content-Transfer-Encoding: quoted-printable"},
                    "caf=E9 =A4 in Latin-9.\n"),
        makeArticle({"From: a@example.org", "Newsgroups: misc.test", "Subject: 日本語のニュース",
                     "Message-ID: <u2@example.org>"},
                    "中文内容 and more text\nEmoji 😀 line\nplain ascii line\n"),
    };
    std::string batch;
    // The count in each "#! rnews" line is in bytes, not characters: "ö" in the first article adds
    // two.
    for (const std::string& text : articles) batch += "#! rnews " + std::to_string(text.size()) + "\n" + text;
    base_->addBatch("batch1", batch);
    ProgramResult filed = base_->run("batch/tavbatch");
    ASSERT_EQ(filed.exitCode, 0) << filed.out << filed.err;
  }

  void startTavik() {
    const std::string program = TAVIK_BINARY_DIR "/reader/tavik";
    // The shell outlives the reader: its exit status and last screen stay in the pane for a
    // failing wait to print.
    startSession(program + "; echo EXIT=$?; sleep 60", base_->root(),
                 "-e TERM=xterm-256color -e LC_ALL=C.UTF-8 -e TAVIK=" + base_->root());
  }

  std::unique_ptr<NewsBase> base_;
};

// The newline is dropped and a final one adds no empty entry: "a\n\nb\n" gives "a", "", "b".
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> all;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) all.push_back(line);
  return all;
}

// The cell column of the last frame character of a line, -1 without one.
int rightBorder(const std::string& line) {
  int column = -1;
  for (const char* border : {"║", "│", "╗", "┐"}) {
    // rfind counts bytes, so the text before the border is measured in cells: "日本│" has its border
    // at byte 6 but in column 4.
    const std::size_t at = line.rfind(border);
    if (at != std::string::npos) column = std::max(column, textCells(line.substr(0, at)));
  }
  return column;
}

TEST_F(TavikUtf8InTmux, ShowsDecodedWideAndEmojiTextWithFramesStraight) {
  startTavik();
  ASSERT_TRUE(waitFor("News Groups")) << screenText();
  tmux("send-keys Down Down Enter");
  ASSERT_TRUE(waitFor("Thread List")) << screenText();
  EXPECT_TRUE(waitFor("   1    1 Café €")) << screenText();
  EXPECT_TRUE(waitFor("   1    1 日本語のニュース")) << screenText();

  tmux("send-keys Enter");
  ASSERT_TRUE(waitFor("café € in Latin-9.")) << screenText();
  EXPECT_NE(screenText().find("U:Café €"), std::string::npos) << screenText();
  EXPECT_NE(screenText().find("From: Jörg <j@example.org>"), std::string::npos) << screenText();

  tmux("send-keys Escape Down Enter");
  ASSERT_TRUE(waitFor("Emoji 😀 line")) << screenText();
  const std::string shown = screenText();
  EXPECT_NE(shown.find("U:日本語のニュース"), std::string::npos) << shown;
  EXPECT_NE(shown.find("中文内容 and more text"), std::string::npos) << shown;
  // Every row of the article window ends its frame in the same cell.
  int plain = -1;
  std::vector<int> borders;
  for (const std::string& line : lines(shown)) {
    if (line.find("plain ascii line") != std::string::npos) plain = rightBorder(line);
    if (line.find("中文内容") != std::string::npos || line.find("😀") != std::string::npos ||
        line.find("日本語のニュース") != std::string::npos) {
      borders.push_back(rightBorder(line));
    }
  }
  // Without this check a missing border would give -1 on both sides and pass as equal.
  ASSERT_GT(plain, 0) << shown;
  // The subject, the Chinese line and the emoji line must all be found, or the loop below would
  // compare too few rows.
  ASSERT_EQ(borders.size(), 3u) << shown;
  for (int border : borders) EXPECT_EQ(border, plain) << shown;

  // Typed UTF-8 reaches the search field; capitals beyond ASCII fold.
  tmux("send-keys F4");
  ASSERT_TRUE(waitFor("Enter search string")) << screenText();
  // With -l tmux sends the text literally instead of looking for key names in it.
  tmux("send-keys -l 'EMOJI 😀'");
  // The article has "Emoji" with a capital, so the small letters can only come from the search
  // field.
  ASSERT_TRUE(waitFor("emoji 😀")) << screenText();
  tmux("send-keys Enter");
  EXPECT_TRUE(waitFor("→Emoji 😀 line")) << screenText();
}

}  // namespace
}  // namespace tavik::testing
