// The article view and the thread list over MIME and 8-bit articles filed
// by tavbatch: what is shown is decoded, cut and wrapped in terminal cells;
// what is stored is not touched.

#include <gtest/gtest.h>

#include "platform/file.h"
#include "reader/article_text.h"
#include "reader/progress.h"
#include "reader/thread_list.h"
#include "tests/reader/reader_fixture.h"
#include "tests/support/temp_dir.h"

namespace tavik::testing {
namespace {

std::string fixture(const std::string& name) {
  std::string text = readFile(std::string(TAVIK_SOURCE_DIR) + "/tests/data/mime/" + name);
  // Mail fixtures get a group to be filed in.
  if (text.find("\nNewsgroups: ") == std::string::npos) text = "Newsgroups: misc.test\n" + text;
  return text;
}

// Every test starts from a base with the single group misc.test. Most go through show(), which
// files the articles, opens the group and returns one of them; tests that look at the thread list
// do these steps themselves.
class ArticleDecodingTest : public ReaderFixture {
 protected:
  void SetUp() override { makeBase({{"misc.test", "misc"}}); }

  // Files the texts and shows article `number` (one thread per subject).
  std::unique_ptr<ArticleText> show(const std::vector<std::string>& texts, int number = 1,
                                    const char* wordWrap = nullptr) {
    // The order matters: articles are filed before the groups are loaded, and word wrap is set
    // before the article is opened.
    file(texts);
    loadGroups();
    if (wordWrap != nullptr) settings().wordWrap.set(wordWrap);
    ThreadList& threads = openGroup("misc.test");
    // Articles are grouped by thread, so the number says nothing about the position and all
    // threads are searched. If none matches, the failure is recorded and null returned, which
    // callers must check before using the text.
    for (int t = 0; t < threads.count(); ++t) {
      for (int i = 0; i < threads.at(t)->count(); ++i) {
        if (threads.at(t)->article(i).number == number) return state().openArticle(*threads.at(t), i, noProgress());
      }
    }
    ADD_FAILURE() << "no article " << number;
    return nullptr;
  }
  // Leaves out the header lines by starting at the first shown line. The lines are copied into
  // strings, so they can still be compared after the article has been reloaded.
  std::vector<std::string> body(const ArticleText& text) {
    std::vector<std::string> all;
    for (int i = text.firstShownLine(); i < text.lineCount(); ++i) all.emplace_back(text.lineText(i));
    return all;
  }
};

TEST_F(ArticleDecodingTest, MimeArticlesShowTheirDecodedTextAndSubject) {
  struct Case {
    const char* file;
    const char* subject;
    std::vector<std::string> body;
  };
  // The last case expects its boundary lines and part header left in the body, yet decoded() must
  // be true for it as for the others.
  const Case cases[] = {
      {"qp_latin1.eml", "Grüße aus Köln", {"Grüße aus Köln, café crème.", "Zweite Zeile mit = Zeichen."}},
      {"base64_utf8.eml", "café € 日本語", {"café €", "日本語のテキスト", "Emoji 😀 line"}},
      {"alternative.eml", "Alternative", {"Plain version: naïve."}},
      {"split_subject.eml", "Café und süßer Kuchen €", {"Body."}},
      {"plain_latin1.eml", "Café", {"Café crème."}},
      {"broken_boundary.eml", "Broken", {"--other-boundary", "Content-Type: text/plain", "",
                                        "The raw text is still shown.", "--other-boundary--"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // A new base for each case makes the fixture article 1 again, the number show() looks for by
    // default. The reader is stopped at the end of each round, before the next base is made.
    makeBase({{"misc.test", "misc"}});
    auto text = show({fixture(c.file)});
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->decoded());
    EXPECT_STREQ(text->subject(), c.subject);
    EXPECT_EQ(text->title(), std::string("U:") + c.subject);
    EXPECT_EQ(body(*text), c.body);
    stopReader();
  }
}

TEST_F(ArticleDecodingTest, PlainUtf8ArticleIsShownFromItsOwnBlock) {
  auto text = show({fixture("plain_utf8.eml")});
  ASSERT_NE(text, nullptr);
  // The stored bytes are already UTF-8, so there is nothing to convert, unlike the Latin-1 article
  // in the cases above.
  EXPECT_FALSE(text->decoded());
  EXPECT_EQ(body(*text), (std::vector<std::string>{"Café crème €."}));
}

TEST_F(ArticleDecodingTest, PartsAreListedOnTheirLinesAndSavedAsBytes) {
  auto text = show({fixture("mixed_attachment.eml")});
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(text->attachments().size(), 2u);
  EXPECT_EQ(body(*text), (std::vector<std::string>{"See the attached report.", "",
                                                   "[Part 1: application/pdf, report.pdf, 1024 bytes]", "",
                                                   "[Part 2: image/png, Übersicht.png, 32 bytes]"}));
  // Counted from the first shown line: text at 0, a blank at 1, the first part at 2, a blank at 3
  // and the second part at 4. Indexes start at 0 although the labels start at 1, and -1 means no
  // part on that line.
  const int first = text->firstShownLine();
  EXPECT_EQ(text->attachmentOnLine(first), -1);
  EXPECT_EQ(text->attachmentOnLine(first + 2), 0);
  EXPECT_EQ(text->attachmentOnLine(first + 4), 1);
  TempDir dir;
  writeFile(dir.file("report.pdf"), "old contents that are longer than the part");
  ASSERT_TRUE(text->saveAttachment(0, dir.file("report.pdf")));
  EXPECT_EQ(readFile(dir.file("report.pdf")), text->attachments()[0].data);
  EXPECT_EQ(readFile(dir.file("report.pdf")).size(), 1024u);
  // Index 2 is one past the two parts. The next call has a valid index but a directory that does
  // not exist, and both must answer false.
  EXPECT_FALSE(text->saveAttachment(2, dir.file("none")));
  EXPECT_FALSE(text->saveAttachment(0, dir.file("missing/dir/file")));
}

TEST_F(ArticleDecodingTest, QuotingUsesTheDecodedText) {
  auto text = show({fixture("qp_latin1.eml")});
  ASSERT_NE(text, nullptr);
  TempDir dir;
  {
    // Text mode writes each line end as \r\n, which the expected text below contains. The inner
    // scope closes the file before it is read back.
    auto out = File::open(dir.file("q"), "w");
    ASSERT_TRUE(text->quote(*out, ArticleText::kMailReply, "> ", false));
  }
  EXPECT_EQ(readFile(dir.file("q")),
            "In article <qp@example.org> you write:\r\n"
            "> Grüße aus Köln, café crème.\r\n> Zweite Zeile mit = Zeichen.\r\n");
}

// What a user program gets in article.tmp is the decoded article, which
// reads back as itself: no MIME field there claims the text is base64.
TEST_F(ArticleDecodingTest, DecodedCopyReadsBackAsItIs) {
  auto text = show({fixture("base64_utf8.eml")});
  ASSERT_NE(text, nullptr);
  const std::vector<std::string> shown = body(*text);
  TempDir dir;
  {
    // Binary mode keeps plain \n, which the search for the Subject line below relies on.
    auto out = File::open(dir.file("article.tmp"), "wb");
    ASSERT_TRUE(text->quote(*out, ArticleText::kForward, "", true));
  }
  const std::string copy = readFile(dir.file("article.tmp"));
  EXPECT_EQ(copy.find("Content-Transfer-Encoding"), std::string::npos) << copy;
  EXPECT_NE(copy.find("Subject: café € 日本語\n"), std::string::npos) << copy;
  // The same object now takes its text from the copy, so the comparison covers the whole way out
  // and back in.
  ASSERT_TRUE(text->reloadFrom(dir.file("article.tmp"), noProgress()));
  EXPECT_EQ(body(*text), shown);
  EXPECT_STREQ(text->subject(), "café € 日本語");
}

TEST_F(ArticleDecodingTest, WidthsWrapAndCutCountCells) {
  // "é" is two bytes and one cell, "日" three bytes and two cells.
  auto text = show({article("Wrap", "ééé ééé ééé\n日本語 日本語\n")}, 1, "8");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(body(*text), (std::vector<std::string>{"ééé ééé", "ééé", "日本語", "日本語"}));
  const int first = text->firstShownLine();
  // Three letters, a space and three letters make 7 cells but 13 bytes. Counted in bytes, the
  // second word would not have fitted into a width of 8.
  EXPECT_EQ(text->lineWidth(first), 7);
  EXPECT_EQ(text->lineWidth(first + 2), 6);
  // Scrolled one cell, the first wide character is half out: a blank.
  ASSERT_TRUE(text->scrollRight(1));
  // The window covers cells 1 to 4: the right half of 日, both cells of 本 and the left half of 語.
  // Each half becomes a blank, so the result still fills four cells.
  EXPECT_EQ(text->displayText(first + 2, 4), " 本 ");
  EXPECT_EQ(text->displayText(first, 3), "éé ");
}

TEST_F(ArticleDecodingTest, TitleAndListLinesAreCutInCells) {
  std::string wide;
  for (int i = 0; i < 40; ++i) wide += "語";  // 80 cells
  auto text = show({article(wide.c_str())});
  ASSERT_NE(text, nullptr);
  // 75 cells hold 37 wide characters.
  EXPECT_EQ(text->title(), "U:" + wide.substr(0, 37 * 3));
  // The list cuts sooner than the title: 30 characters of three bytes and two cells each, so 60
  // cells. The columns in front of the subject add 10, which gives the line width of 70.
  Thread& thread = text->thread();
  EXPECT_EQ(thread.subject(), wide.substr(0, 30 * 3));
  EXPECT_EQ(thread.lineWidth(), 70);
}

TEST_F(ArticleDecodingTest, ThreadSubjectsAreDecodedButThreadByTheStoredBytes) {
  // The reply carries its é as the single raw byte \xe9. It must still join the thread of
  // plain_latin1.eml, so three articles make two threads.
  file({fixture("split_subject.eml"), fixture("plain_latin1.eml"),
        "From: a@b\nNewsgroups: misc.test\nSubject: Re: Caf\xe9\nMessage-ID: <r@b>\n\nReply.\n"});
  loadGroups();
  ThreadList& threads = openGroup("misc.test");
  ASSERT_EQ(threads.count(), 2);
  EXPECT_EQ(threads.at(0)->subject(), "Café und süßer Kuchen €");
  EXPECT_EQ(threads.at(1)->subject(), "Café");
  EXPECT_EQ(threads.at(1)->count(), 2);
  // Ten cells stand before the subject, the same ten that are part of the line width in the test
  // above.
  EXPECT_EQ(threads.itemText(1), "   2    2 Café");
}

TEST_F(ArticleDecodingTest, UnlabelledTextFollowsTheSetting) {
  file({article("Dos", "caf\x82 \xcd\xcd\n")});
  loadGroups();
  // In CP437 the byte 0x82 is é and 0xcd is ═. The setting is made before the group and the
  // article are opened.
  settings().unlabelledCharset.set("CP437");
  ThreadList& threads = openGroup("misc.test");
  auto text = state().openArticle(*threads.at(0), 0, noProgress());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(body(*text), (std::vector<std::string>{"café ══"}));
}

}  // namespace
}  // namespace tavik::testing
