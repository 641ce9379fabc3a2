// The search dialog and the four search actions: what they open and
// highlight, Search/Continue by scope, and the not-found messages.

#include <string>

#include "reader/reader_commands.h"
#include "reader/search_pattern.h"
#include "tests/reader_app/reader_app_news.h"
#include "tests/support/temp_dir.h"

namespace tavik::testing {
namespace {

class SearchTest : public ReaderNewsTest {
 protected:
  // The dialog: key opens it, text replaces the field (it is fresh), Enter
  // confirms. The screen with the dialog goes into *shot when given.
  void searchFor(uint16_t key, const std::string& text, std::string* shot = nullptr) {
    term().key(key);
    term().type(text);
    if (shot != nullptr) term().then([this, shot] { *shot = screen(); });
    term().key(kKeyEnter);
  }
  // Keeps the alert that follows in *shot and closes it.
  void expectAlert(std::string* shot) {
    term().then([this, shot] { *shot = screen(); });
    term().key(kKeyEnter);
  }
  // The highlighted line of the article window, "" when none.
  std::string highlighted() {
    ArticleWindow* window = reader().articleWindow();
    if (window == nullptr || window->view().selected < 0) return "";
    return std::string(window->article().lineText(window->view().selected));
  }
  int shownPosition() {
    ArticleWindow* window = reader().articleWindow();
    return window != nullptr ? window->article().position() : 0;
  }
  void openGroupList(int down) {
    startApp();
    for (int i = 0; i < down; ++i) term().key(kKeyDown);
  }
};

TEST_F(SearchTest, ArticleSearchFoldsTheTypedStringHighlightsTheLineAndKeepsThePattern) {
  makeBase({{"misc.a", "a"}});
  file({post("misc.a", "Words", "first line\nnothing here\nThe SeCoNd line\nsecond again\n")});
  openGroupList(1);
  term().key(kKeyEnter);
  term().key(kKeyEnter);  // the article, its first body line highlighted
  std::string dialog, again, missing;
  searchFor(keyOf("F4"), "SECOND", &dialog);
  term().then([&] {
    EXPECT_EQ(highlighted(), "The SeCoNd line");
    EXPECT_EQ(searchPattern().pattern(), "second");
  });
  // The dialog offers the last string; Esc changes nothing.
  term().key(keyOf("F4"));
  term().then([&] { again = screen(); });
  term().key(kKeyEsc);
  term().key(keyOf("F2"));  // Search/Continue: the next line in the article
  term().then([&] { EXPECT_EQ(highlighted(), "second again"); });
  searchFor(keyOf("F4"), "absent");
  expectAlert(&missing);
  run();
  EXPECT_NE(dialog.find("Enter search string"), std::string::npos) << dialog;
  EXPECT_NE(dialog.find("Search for"), std::string::npos);
  EXPECT_NE(dialog.find("second"), std::string::npos) << dialog;
  EXPECT_NE(dialog.find("O.K."), std::string::npos);
  EXPECT_NE(dialog.find("Esc=Cancel"), std::string::npos);
  EXPECT_NE(again.find("Search for second"), std::string::npos) << again;
  EXPECT_NE(missing.find("Text not found"), std::string::npos) << missing;
  EXPECT_EQ(highlighted(), "second again");
}

class ThreadSearchTest : public SearchTest {
 protected:
  // Thread "Hay" of three articles: the needle twice in the first, once in
  // the third; then thread "Other".
  void makeNews() {
    makeBase({{"misc.a", "a"}});
    file({post("misc.a", "Hay", "straw\nA Needle here\nstraw\nneedle there\n"),
          post("misc.a", "Re: Hay", "only straw\n"), post("misc.a", "Other", "a needle too\n"),
          post("misc.a", "Re: Hay", "last needle\n")});
    openGroupList(1);
    term().key(kKeyEnter);  // misc.a, Hay selected
  }
};

TEST_F(ThreadSearchTest, ContinueGoesThroughTheLinesOfTheHitThenTheFollowingArticles) {
  makeNews();
  std::string missing;
  searchFor(keyOf("F5"), "needle");
  term().then([&] {
    EXPECT_EQ(shownPosition(), 1);
    EXPECT_EQ(highlighted(), "A Needle here");
  });
  term().key(keyOf("F2"));
  term().then([&] {
    EXPECT_EQ(shownPosition(), 1);
    EXPECT_EQ(highlighted(), "needle there");
  });
  term().key(keyOf("F2"));  // the second article has none; Other is not searched
  term().then([&] {
    EXPECT_EQ(shownPosition(), 3);
    EXPECT_EQ(highlighted(), "last needle");
  });
  term().key(keyOf("F2"));
  expectAlert(&missing);
  run();
  EXPECT_NE(missing.find("Text not found in this thread"), std::string::npos) << missing;
}

TEST_F(ThreadSearchTest, ACancelledSearchDialogLeavesWhatContinueSearches) {
  makeNews();
  searchFor(keyOf("F5"), "needle");
  term().key(keyOf("F4"));  // an article search, cancelled
  term().type("other");
  term().key(kKeyEsc);
  term().key(keyOf("F2"));
  term().key(keyOf("F2"));  // still the thread: on to its third article
  term().then([&] {
    EXPECT_EQ(shownPosition(), 3);
    EXPECT_EQ(highlighted(), "last needle");
    EXPECT_EQ(searchPattern().pattern(), "needle");
  });
  run();
}

TEST_F(ThreadSearchTest, AStringOnlyBeforeTheShownArticleIsNotFoundInTheThread) {
  makeNews();
  std::string missing;
  term().key(kKeyEnter);
  term().key(keyOf("^N"));  // the second article
  searchFor(keyOf("F5"), "here");
  expectAlert(&missing);
  run();
  EXPECT_NE(missing.find("Text not found in this thread"), std::string::npos) << missing;
  EXPECT_EQ(shownPosition(), 2);
}

TEST_F(SearchTest, AStringAcrossTheChunkBorderOfALongArticleIsFound) {
  makeBase({{"misc.a", "a"}});
  const std::string headers = post("misc.a", "Long", "");
  // The needle's first character at 16381 of the article: the first chunk
  // holds "nee", the next begins with "dle".
  std::string filler;
  while (headers.size() + filler.size() + 64 < 16381) filler += std::string(63, 'x') + "\n";
  filler += std::string(16381 - headers.size() - filler.size(), 'y');
  const std::string text = post("misc.a", "Long", filler + "needle\n" + std::string(4000, 'z') + "\n");
  ASSERT_EQ(text.find("needle"), 16381u);
  file({text});
  openGroupList(1);
  term().key(kKeyEnter);
  searchFor(keyOf("F5"), "needle");
  run();
  ASSERT_EQ(shownPosition(), 1) << screen();
  EXPECT_NE(highlighted().find("needle"), std::string::npos);
  const IndexEntry& entry = threads()->at(0)->article(0).entry;
  EXPECT_EQ(readFile(base().groupFile("a")).substr(entry.offset + 16381, 6), "needle");
}

class GroupSearchTest : public SearchTest {
 protected:
  // misc.a, filed with "@@@@END" separators: "end" is in every separator
  // line, in the text only in the third article's body.
  void makeNews() {
    makeBase({{"misc.a", "a"}});
    file({post("misc.a", "One", "alpha\n"), post("misc.a", "Two", "beta\n"),
          post("misc.a", "Three", "gamma\nat the END\n"), post("misc.a", "Four", "the end again\n")});
    openGroupList(1);
  }
};

TEST_F(GroupSearchTest, HitsInSeparatorLinesArePassedOver) {
  makeNews();
  ASSERT_NE(readFile(base().groupFile("a")).find("@@@@END"), std::string::npos);
  std::string missing;
  searchFor(keyOf("F6"), "end");
  term().then([&] {
    EXPECT_EQ(shownSubject(), "Three");
    EXPECT_EQ(highlighted(), "at the END");
    EXPECT_EQ(selectedThreadIndex(), 2);
  });
  term().key(keyOf("F2"));
  term().then([&] { EXPECT_EQ(shownSubject(), "Four"); });
  // The group's last article is shown: nothing follows it.
  term().key(keyOf("F2"));
  expectAlert(&missing);
  run();
  EXPECT_NE(missing.find("Text not found in this group"), std::string::npos) << missing;
  EXPECT_EQ(shownSubject(), "Four");
}

TEST_F(GroupSearchTest, AnEmptyStringReportsTheScopesMessage) {
  makeNews();
  std::string missing;
  term().key(keyOf("F6"));
  term().key(kKeyEnd);
  for (int i = 0; i < 61; ++i) term().key(kKeyBackspace);
  term().key(kKeyEnter);
  expectAlert(&missing);
  run();
  EXPECT_TRUE(searchPattern().empty());
  EXPECT_NE(missing.find("Text not found in this group"), std::string::npos) << missing;
  EXPECT_EQ(threads(), nullptr);  // nothing was opened for it
}

}  // namespace
}  // namespace tavik::testing
