// The article view's model: text fetch limits, header fields, layout,
// quoting, ROT13 and status marks, over group files made by tavbatch.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/file.h"
#include "reader/article_text.h"
#include "reader/model_observer.h"
#include "reader/progress.h"
#include "tests/reader/reader_fixture.h"
#include "tests/support/temp_dir.h"

namespace tavik::testing {
namespace {

// Builds group files from article texts and opens them through the reader's state. The order is
// fixed: file the articles, load the groups, then open the group and the article. Tests that
// change a setting take these steps one by one, so that the setting is in place before the article
// is laid out.
class ArticleTextTest : public ReaderFixture {
 protected:
  void SetUp() override { makeBase({{"misc.test", "misc"}}); }

  // Files the texts, opens the group and returns the view of article
  // `number` (from 1, one thread per distinct subject).
  std::unique_ptr<ArticleText> show(const std::vector<std::string>& texts, int number = 1) {
    file(texts);
    loadGroups();
    return showFiled(number);
  }
  // Looks for the article by its number through all threads, so a test does not depend on the
  // order of the threads. If there is none it records a failure and returns null, and the caller's
  // ASSERT_NE then stops the test; an ASSERT cannot be used here because the function returns a
  // value.
  std::unique_ptr<ArticleText> showFiled(int number, const std::string& group = "misc.test") {
    ThreadList& threads = openGroup(group);
    for (int t = 0; t < threads.count(); ++t) {
      Thread& thread = *threads.at(t);
      for (int i = 0; i < thread.count(); ++i) {
        if (thread.article(i).number == number) return state().openArticle(thread, i, noProgress());
      }
    }
    ADD_FAILURE() << "no article " << number;
    return nullptr;
  }
  // Copies each line, so the result stays as it was when the text is changed afterwards, as the
  // ROT13 test needs.
  std::vector<std::string> lines(const ArticleText& text) {
    std::vector<std::string> all;
    for (int i = 0; i < text.lineCount(); ++i) all.emplace_back(text.lineText(i));
    return all;
  }
  // Leaves out the header by starting at the first shown line.
  std::vector<std::string> body(const ArticleText& text) {
    std::vector<std::string> all = lines(text);
    return std::vector<std::string>(all.begin() + text.firstShownLine(), all.end());
  }
  NewsGroup& misc() { return *state().groupList()->find("misc.test"); }
};

TEST_F(ArticleTextTest, HeaderFieldsPreferTheRightHeaders) {
  auto text = show({makeArticle({"From: Writer <writer@example.org>", "Newsgroups: misc.test",
                                 "Subject: Re: Re: Old news", "Message-ID: <one@example.org>",
                                 "Organization: Spelt with z", "Reply-To: answers@example.org",
                                 "Followup-To: misc.followups", "References: <zero@example.org>"},
                                "Hello.\n")});
  ASSERT_NE(text, nullptr);
  // Reply-To wins over From, and further down Followup-To wins over Newsgroups. A repeated "Re:"
  // shrinks to one, and a missing Distribution reads as "world".
  EXPECT_STREQ(text->replyTo(), "answers@example.org");
  EXPECT_STREQ(text->organisation(), "Spelt with z");
  EXPECT_STREQ(text->messageId(), "<one@example.org>");
  EXPECT_STREQ(text->newsgroups(), "misc.followups");
  EXPECT_STREQ(text->subject(), "Re: Old news");
  EXPECT_STREQ(text->references(), "<zero@example.org>");
  EXPECT_STREQ(text->distribution(), "world");
  EXPECT_EQ(text->title(), "U:Re: Old news");
  EXPECT_EQ(text->headerLines(), 8);
  // Lines count from 0: the eight header lines are 0 to 7, the blank line is 8 and the body begins
  // at 9. With one body line that makes the 10 lines named in the group line.
  EXPECT_EQ(text->firstShownLine(), 9);
  EXPECT_EQ(body(*text), (std::vector<std::string>{"Hello."}));
  EXPECT_EQ(text->fromLineText(), "From: answers@example.org at Spelt with z");
  EXPECT_EQ(text->groupLineText(),
            "Group: misc.test                                Lines: 10   Art:     1 of 1    ");
}

TEST_F(ArticleTextTest, MissingHeadersGiveDefaults) {
  // Filing needs a Newsgroups line, a rewritten article file does not.
  auto text = show({article("Full")});
  ASSERT_NE(text, nullptr);
  TempDir dir;
  writeFile(dir.file("article.tmp"), "Path: somewhere\r\nX-Only: nothing useful\r\n\r\nBody\r\n");
  ASSERT_TRUE(text->reloadFrom(dir.file("article.tmp"), noProgress()));
  EXPECT_STREQ(text->replyTo(), " ** none ** ");
  EXPECT_STREQ(text->organisation(), " ** none **");
  EXPECT_STREQ(text->messageId(), " ** unknown ** ");
  // With no Newsgroups line in the file, the name of the group the article was opened from stands
  // in.
  EXPECT_STREQ(text->newsgroups(), "misc.test");
  EXPECT_STREQ(text->subject(), " ** none ** ");
  // Missing references give an empty string and not a "none" text as the fields above do.
  EXPECT_STREQ(text->references(), "");
}

TEST_F(ArticleTextTest, RnewsHeaderLinesAreNeitherShownNorParsed) {
  auto text = show({"!# rnews 12\nFrom: a@b\nNewsgroups: misc.test\nSubject: Shown\n\nBody\n"});
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(lines(*text), (std::vector<std::string>{"From: a@b", "Newsgroups: misc.test",
                                                    "Subject: Shown", "", "Body"}));
}

TEST_F(ArticleTextTest, HeaderWithoutEndIsAllHeader) {
  // tavbatch files no article without a header end; a rewritten file can
  // be one.
  auto text = show({makeArticle({"From: a@b", "Newsgroups: misc.test", "Subject: Filed"}, "body\n")});
  ASSERT_NE(text, nullptr);
  TempDir dir;
  writeFile(dir.file("article.tmp"), "From: a@b\r\nSubject: No end");
  ASSERT_TRUE(text->reloadFrom(dir.file("article.tmp"), noProgress()));
  EXPECT_EQ(lines(*text), (std::vector<std::string>{"From: a@b", "Subject: No end"}));
  // Without a blank line there is no header end to count up to, so the count is 0, the body
  // pointer is null and display starts at the very first line.
  EXPECT_EQ(text->headerLines(), 0);
  EXPECT_EQ(text->bodyStart(), nullptr);
  EXPECT_EQ(text->firstShownLine(), 0);
  // There is no body to turn, so this must leave every line alone and must not follow the null
  // body pointer.
  text->rot13();
  EXPECT_EQ(std::string(text->lineText(1)), "Subject: No end");
  // Quoting without the header then skips only the first line.
  {
    auto out = File::open(dir.file("q"), "w");
    ASSERT_TRUE(text->quote(*out, ArticleText::kForward, "| ", false));
  }
  // The quoted lines are those of the article as filed, not of the file loaded above, while the
  // number of lines to skip comes from the reloaded text: 0 header lines plus 1 drops just "From:
  // a@b".
  EXPECT_EQ(readFile(dir.file("q")), "| Newsgroups: misc.test\r\n| Subject: Filed\r\n| \r\n| body\r\n");
}

TEST_F(ArticleTextTest, BodyLinesWrapAtBlanksOrPunctuation) {
  file({article("Wrapped header that is much longer than ten",
                "abcd efgh ijkl\nnoblanksatallhere\nnoblanksuntil here\nshort\n\tx\n")});
  loadGroups();
  // Set by hand after loading and before opening; show() would have laid out the article with the
  // default width.
  settings().wordWrap.set("10");
  auto text = showFiled(1);
  ASSERT_NE(text, nullptr);
  // With a limit of 10, "abcd efgh ijkl" breaks at the blank after nine characters, and that blank
  // is dropped. A line without a blank stays whole however long, and one whose first blank lies
  // beyond the limit breaks there. The leading tab of the last line is kept.
  EXPECT_EQ(body(*text), (std::vector<std::string>{"abcd efgh", "ijkl", "noblanksatallhere",
                                                   "noblanksuntil", "here", "short", "\tx"}));
  // Header lines are not wrapped, whatever the limit.
  EXPECT_EQ(std::string(text->lineText(2)), "Subject: Wrapped header that is much longer than ten");
}

TEST_F(ArticleTextTest, TabsExpandForWidthAndDisplay) {
  file({article("Tabs", "a\tb\n\t\tend  \n" + std::string(100, 'w') + "\n")});
  loadGroups();
  settings().tabWidth.set("4");
  auto text = showFiled(1);
  ASSERT_NE(text, nullptr);
  const int first = text->firstShownLine();
  // With tab stops every 4 columns, "a" fills column 0, the tab runs to column 4 and "b" stands
  // there, five columns in all.
  EXPECT_EQ(text->displayText(first, 80), "a   b");
  EXPECT_EQ(text->lineWidth(first), 5);
  // Two tabs reach column 8 and "end" adds 3; the two blanks after it are left out.
  EXPECT_EQ(text->lineWidth(first + 1), 11) << "trailing blanks do not count";
  EXPECT_EQ(text->displayText(first + 1, 6), "      ") << "a tab stops at the last column asked for";
  EXPECT_EQ(text->widestLine(), 100);
  EXPECT_EQ(text->itemWidth(first + 2), 78);
  EXPECT_EQ(text->itemMaxWidth(first + 2), 100);

  // The scroll calls tell whether the position changed. The widest line has 100 columns and the
  // window 60, so the position runs from 0 to 40, and a further step at either end gives false.
  EXPECT_FALSE(text->scrollLeft());
  EXPECT_TRUE(text->scrollEnd(60));
  EXPECT_EQ(text->hScroll(), 40);
  EXPECT_FALSE(text->scrollRight(60));
  EXPECT_TRUE(text->scrollLeft());
  EXPECT_TRUE(text->scrollRight(60));
  // At position 40 the line of five columns lies wholly to the left of the window, while the long
  // one still has 60 characters to show.
  EXPECT_EQ(text->displayText(first, 80), "");
  EXPECT_EQ(text->displayText(first + 2, 80), std::string(60, 'w'));
  EXPECT_TRUE(text->scrollHome());
  EXPECT_EQ(text->hScroll(), 0);
}

TEST_F(ArticleTextTest, LongArticleIsShownWhole) {
  // One line of 200000 characters without a blank can be neither wrapped nor cut, and the line
  // after it has to be there too.
  const std::string text = article("Big", std::string(200000, 'x') + "\nlast line\n");
  auto view = show({text});
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->takeAlerts().empty());
  EXPECT_EQ(body(*view).back(), "last line");
}

TEST_F(ArticleTextTest, MaxArticleSizeLimitsNothing) {
  const std::string text = article("Big", std::string(70000, 'y') + "\n");
  file({text});
  for (const char* maxArticleSize : {"1", "63"}) {
    loadGroups();
    settings().maxArticleSize.set(maxArticleSize);
    NewsGroup& group = misc();
    ASSERT_TRUE(state().openGroup(group, noProgress()));
    ArticleTextBlock block = group.readArticle(state().threadList()->at(0)->article(0).entry);
    EXPECT_EQ(block.length, static_cast<int32_t>(text.size())) << maxArticleSize;
    // The text must end in a zero right after its last byte and have none before, or strlen and
    // the length would disagree.
    EXPECT_EQ(std::strlen(block.text.get()), text.size());
    EXPECT_EQ(block.alert, "");
  }
}

TEST_F(ArticleTextTest, TrailingEndLineIsStrippedEarlierOneKept) {
  file({article("Ends", "first\n@@@@END\nmiddle\n\n\n@@@@END\n"),
        article("Keeps", "before\n@@@@END\nafter the end line\n")});
  loadGroups();
  auto ends = showFiled(1);
  ASSERT_NE(ends, nullptr);
  // Only the end line that closes the article goes, together with the blank lines before it. The
  // same text further up is an ordinary body line.
  EXPECT_EQ(body(*ends), (std::vector<std::string>{"first", "@@@@END", "middle"}));
  auto keeps = showFiled(2);
  ASSERT_NE(keeps, nullptr);
  EXPECT_EQ(body(*keeps), (std::vector<std::string>{"before", "@@@@END", "after the end line"}));
}

TEST_F(ArticleTextTest, Rot13TwiceRestoresTheBodyOnly) {
  auto text = show({article("Secret", "Uryyb, Jbeyq! 123\n")});
  ASSERT_NE(text, nullptr);
  const std::vector<std::string> before = lines(*text);
  // Letters move 13 places in an alphabet of 26, so a second call brings them back; digits,
  // punctuation and the header stay as they are.
  text->rot13();
  EXPECT_EQ(body(*text), (std::vector<std::string>{"Hello, World! 123"}));
  EXPECT_EQ(std::string(text->lineText(2)), "Subject: Secret");
  text->rot13();
  EXPECT_EQ(lines(*text), before);
}

TEST_F(ArticleTextTest, ReplyAddressIsTheBareAddress) {
  struct Case {
    const char* from;
    const char* address;
  };
  const Case cases[] = {
      {"Writer Name <writer@example.org>", "writer@example.org"},
      {"writer@example.org (Writer Name)", "writer@example.org"},
      {"plain@example.org", "plain@example.org"},
      {"<unclosed@example.org", "unclosed@example.org"},
      {"bracket@example.org[extra]", "bracket@example.org"},
  };
  std::vector<std::string> texts;
  for (const Case& c : cases) {
    // The sender also serves as the subject, so each article has a thread of its own. Case i is
    // filed as article i + 1.
    texts.push_back(makeArticle({std::string("From: ") + c.from, "Newsgroups: misc.test",
                                 std::string("Subject: ") + c.from},
                                "b\n"));
  }
  file(texts);
  loadGroups();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    auto text = showFiled(static_cast<int>(i) + 1);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->replyAddress(), cases[i].address) << cases[i].from;
  }
}

TEST_F(ArticleTextTest, QuotingByKind) {
  auto text = show({makeArticle({"From: Writer <w@example.org>", "Newsgroups: misc.test",
                                 "Subject: Quoted", "Message-ID: <q@example.org>"},
                                "line one\n\tline two\n")});
  ASSERT_NE(text, nullptr);
  struct Case {
    ArticleText::QuoteKind kind;
    bool includeHeader;
    std::string expected;
  };
  const std::string header =
      "> From: Writer <w@example.org>\r\n> Newsgroups: misc.test\r\n> Subject: Quoted\r\n"
      "> Message-ID: <q@example.org>\r\n> \r\n";
  const std::string bodyLines = "> line one\r\n> \tline two\r\n";
  // A follow-up names the writer, a mail reply says "you", and forwarding has no opening line.
  // Saving to a file puts in the header even with the flag false, and adds an empty line at the
  // end.
  const Case cases[] = {
      {ArticleText::kFollowUp, false,
       "In article <q@example.org> Writer <w@example.org> writes:\r\n" + bodyLines},
      {ArticleText::kMailReply, false, "In article <q@example.org> you write:\r\n" + bodyLines},
      {ArticleText::kForward, true, header + bodyLines},
      {ArticleText::kSaveToFile, false, header + bodyLines + "\r\n"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    {
      // The inner block closes the file, so that everything is written before it is read back.
      // Mode "w" empties it again for the next case.
      auto out = File::open(dir.file("q"), "w");
      ASSERT_TRUE(text->quote(*out, c.kind, "> ", c.includeHeader));
    }
    EXPECT_EQ(readFile(dir.file("q")), c.expected) << c.kind;
  }
}

class TitleObserver : public ModelObserver {
 public:
  void articleTitleChanged(const ArticleText&) override { ++titles; }
  void threadListChanged(const ThreadList&) override { ++threadLines; }
  int titles = 0;
  int threadLines = 0;
};

TEST_F(ArticleTextTest, StatusMarksKeepTitleAndThreadCount) {
  file({article("Marks"), article("Re: Marks")});
  loadGroups();
  TitleObserver observer;
  state().setObserver(&observer);
  auto text = showFiled(1);
  ASSERT_NE(text, nullptr);
  Thread& thread = text->thread();
  EXPECT_EQ(thread.unread(), 2);
  // The result holds only the flags that were newly set. The second call with the same flag
  // therefore gives 0, and the unread count does not drop twice.
  EXPECT_EQ(text->setStatus(kReadFlag), kReadFlag);
  EXPECT_EQ(text->title(), "R:Marks");
  EXPECT_EQ(thread.unread(), 1);
  EXPECT_EQ(observer.titles, 1);
  EXPECT_EQ(text->setStatus(kReadFlag), 0);
  EXPECT_EQ(thread.unread(), 1);
  EXPECT_EQ(text->setStatus(kKilledFlag), kKilledFlag);
  // The article is now both read and killed, and the title shows the killed mark.
  EXPECT_EQ(text->title(), "K:Marks");
  EXPECT_EQ(text->clearStatus(kReadFlag | kKilledFlag), kReadFlag | kKilledFlag);
  EXPECT_EQ(text->title(), "U:Marks");
  EXPECT_EQ(thread.unread(), 2);

  // Scrolls away from the left edge first, so that the check for position 0 shows that activate()
  // resets it.
  text->scrollEnd(0);
  text->activate();
  EXPECT_EQ(text->hScroll(), 0);
  // Activating marks the article read in the group and in the thread's count, yet the title keeps
  // its "U:".
  EXPECT_EQ(misc().flags(1), kReadFlag);
  EXPECT_EQ(thread.unread(), 1);
  EXPECT_EQ(text->title(), "U:Marks") << "Enter leaves the title to the next article";
  EXPECT_GE(observer.threadLines, 3);
  text.reset();
  // The state outlives this local observer, so the pointer has to be taken back before the test
  // returns.
  state().setObserver(nullptr);
}

TEST_F(ArticleTextTest, ArticleOutsideTheGroupShowsRead) {
  file({article("Outside")});
  loadGroups();
  ThreadList& threads = openGroup("misc.test");
  ArticleRef ref = threads.at(0)->article(0);
  // Changes a copy, so the thread keeps its own number. The entry still leads to the real text,
  // hence the right subject, but the group of one article has no flags for number 99 and the
  // article shows as read.
  ref.number = 99;
  ArticleText text(state(), *threads.at(0), 1, ref, noProgress());
  EXPECT_EQ(text.statusLetter(), 'R');
  EXPECT_EQ(text.title(), "R:Outside");
}

TEST_F(ArticleTextTest, FindNextLineSearchesAfterTheSelection) {
  auto text = show({article("Find", "apple\nbanana\napple pie\n")});
  ASSERT_NE(text, nullptr);
  auto apple = [](std::string_view line) { return line.find("apple") != std::string_view::npos; };
  // The selected line matches as well, so finding the third line proves that the search begins
  // after the selection. A search that finds nothing neither wraps round nor moves the selection.
  ASSERT_TRUE(text->select(text->firstShownLine()));
  EXPECT_TRUE(text->findNextLine(apple));
  EXPECT_EQ(text->selected(), text->firstShownLine() + 2);
  EXPECT_FALSE(text->findNextLine(apple));
  EXPECT_EQ(text->selected(), text->firstShownLine() + 2);
}

TEST_F(ArticleTextTest, ReloadReadsTheRewrittenFile) {
  auto text = show({article("Reload", "old body\n")});
  ASSERT_NE(text, nullptr);
  TempDir dir;
  // A file that cannot be opened leaves the text already shown untouched.
  EXPECT_FALSE(text->reloadFrom(dir.file("missing"), noProgress()));
  EXPECT_EQ(body(*text), (std::vector<std::string>{"old body"}));
  writeFile(dir.file("article.tmp"), "Subject: New\r\n\r\nnew body\r\n");
  ASSERT_TRUE(text->reloadFrom(dir.file("article.tmp"), noProgress()));
  EXPECT_STREQ(text->subject(), "New");
  EXPECT_EQ(body(*text), (std::vector<std::string>{"new body"}));
}

TEST_F(ArticleTextTest, OpeningArticlesFollowsTheThread) {
  file({article("Opened"), article("Re: Opened")});
  loadGroups();
  ThreadList& threads = openGroup("misc.test");
  Thread& thread = *threads.at(0);
  // Indexes run from 0, so 2 is just past the two articles. The refused call must not make the
  // thread the current one.
  EXPECT_EQ(state().openArticle(thread, 2, noProgress()), nullptr);
  EXPECT_EQ(state().currentThread(), nullptr);
  auto second = state().openArticle(thread, 1, noProgress());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(thread.current(), 1);
  // The position counts from 1, the thread's current index from 0.
  EXPECT_EQ(second->position(), 2);
  EXPECT_EQ(state().currentThread(), &thread);
}

}  // namespace
}  // namespace tavik::testing
