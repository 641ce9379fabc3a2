// The progress window of long loads: shown at once with its title, filled
// as the load goes on, gone at the end.

#include <string>

#include "reader/progress_window.h"
#include "tests/reader_app/reader_app_news.h"
#include "ui/application.h"

namespace tavik::testing {
namespace {

class ProgressWindowTest : public ReaderNewsTest {};

TEST_F(ProgressWindowTest, ShowsTheTitleFillsTheBarAndLeavesAtTheEnd) {
  makeBase({{"misc.a", "a"}});
  startApp();
  ProgressWindow progress;
  progress.start("Loading articles", 40);
  ASSERT_TRUE(progress.shown());
  int y = rowWith("Loading articles");
  ASSERT_GE(y, 0) << screen();
  std::string empty = row(y + 1);
  progress.advance(20);
  // Painted now, without the event loop: some cells below the title changed.
  EXPECT_NE(row(y + 1), empty) << screen();
  EXPECT_LT(row(y).find("Loading articles"), 40u) << screen();  // a small window, centred
  progress.finish();
  EXPECT_FALSE(progress.shown());
  EXPECT_EQ(rowWith("Loading articles"), -1) << screen();
}

TEST_F(ProgressWindowTest, AResizeDuringTheLoadCentresTheWindowOnTheNewScreen) {
  makeBase({{"misc.a", "a"}});
  startApp();
  ProgressWindow progress;
  progress.start("Loading articles", 40);
  term().resizeNow(50, 12);
  progress.advance(20);
  EXPECT_EQ(term().columns(), 50);
  int y = rowWith("Loading articles");
  ASSERT_GE(y, 0) << screen();
  EXPECT_NEAR(y, 5, 1) << screen();
  int x = static_cast<int>(row(y).find("Loading articles"));
  EXPECT_NEAR(x + 8, 25, 2) << screen();
}

TEST_F(ProgressWindowTest, OpeningAGroupLeavesNoProgressWindowAndTheListHasTheFocus) {
  makeBase({{"misc.a", "a"}});
  file({post("misc.a", "One", "x\n"), post("misc.a", "Two", "y\n")});
  startApp();
  term().key(kKeyDown);
  term().key(kKeyEnter);
  term().key(kKeyDown);  // the thread list's key
  run();
  EXPECT_EQ(rowWith("Loading articles"), -1) << screen();
  ASSERT_NE(threads(), nullptr);
  EXPECT_EQ(threads()->selected(), 1);
}

}  // namespace
}  // namespace tavik::testing
