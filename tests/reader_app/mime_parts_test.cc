// A MIME article in the reader: "Append to file" on the line that lists a
// part writes the part's decoded bytes to a new file, asking before it
// replaces one; on any other line the decoded article is appended.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "reader/reader_commands.h"
#include "tests/reader_app/reader_app_news.h"
#include "tests/support/temp_dir.h"

namespace tavik::testing {
namespace {

// Plays scripted key presses through the reader and checks the files it leaves on disk. Calls on
// term() queue steps that run() then carries out, so a then() callback sees the program at its
// place in the script, and strings it fills are tested after run(). start() opens the article with
// the attachments; the line selected in it, moved by selectLine(), decides whether appendTo()
// saves one part's bytes or adds the decoded article to the file.
class MimePartsTest : public ReaderNewsTest {
 protected:
  void start() {
    makeBase({{"misc.test", "misc"}});
    file({readFile(std::string(TAVIK_SOURCE_DIR) + "/tests/data/mime/mixed_attachment.eml"),
          readFile(std::string(TAVIK_SOURCE_DIR) + "/tests/data/mime/qp_latin1.eml")});
    startApp();
    // misc.test comes after junk; its first thread, its article.
    term().key(kKeyDown);
    term().key(kKeyEnter);
    term().key(kKeyEnter);
  }
  // Selects the first line of the shown article that begins with prefix.
  void selectLine(const std::string& prefix) {
    // The prefix is captured by copy because the callback runs after selectLine() has returned,
    // when a string made from a literal argument is gone.
    term().then([this, prefix] {
      ArticleWindow* window = reader().articleWindow();
      ASSERT_NE(window, nullptr);
      for (int i = 0; i < window->article().lineCount(); ++i) {
        if (window->article().lineText(i).substr(0, prefix.size()) == prefix) {
          window->view().select(i);
          return;
        }
      }
      // This failure does not stop the script: the keys queued after it are still played, with the
      // selection left where it was.
      ADD_FAILURE() << "no line " << prefix;
    });
  }
  void appendTo(const std::string& path) {
    term().key(keyOf("^A"));
    term().type(path);
    term().key(kKeyEnter);
  }
};

TEST_F(MimePartsTest, PartLineSavesThePartsBytesAndAsksBeforeReplacing) {
  start();
  const std::string path = base().root() + "report.pdf";
  writeFile(path, "an older file");
  selectLine("[Part 1: application/pdf");
  std::string dialog, question;
  term().key(keyOf("^A"));
  term().then([&] { dialog = screen(); });
  term().type(path);
  term().key(kKeyEnter);
  term().then([&] { question = screen(); });
  term().key('y');
  run();
  EXPECT_NE(dialog.find("Save part to file"), std::string::npos) << dialog;
  EXPECT_NE(question.find("Replace the file"), std::string::npos) << question;
  // The part holds each byte value four times, 1024 bytes in all. NUL, CR, LF and bytes above 127
  // are among them, so a text conversion on the way to the file would show, as would any remainder
  // of the older file.
  std::string expected;
  for (int i = 0; i < 4; ++i) {
    for (int b = 0; b < 256; ++b) expected.push_back(static_cast<char>(b));
  }
  EXPECT_EQ(readFile(path), expected);
}

std::string base64Lines(const std::string& bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t column = 0;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // The casts to unsigned char keep a byte above 127 from being sign-extended, which would set
    // the bits above its own eight. A lone last byte 0x41 gives the word 0x410000, whose two upper
    // indexes are both 16: the output is "QQ==".
    uint32_t word = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) word |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) word |= static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(word >> 18) & 63];
    out += kAlphabet[(word >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(word >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[word & 63] : '=';
    // Nineteen groups of four characters fill a line of 76, which carries 57 bytes.
    if ((column += 4) == 76) {
      out += '\n';
      column = 0;
    }
  }
  return out + "\n";
}

TEST_F(MimePartsTest, APartFarPastSixtyFourKilobytesIsSavedWhole) {
  std::string pdf;
  uint32_t state = 12345;
  // Fixed arithmetic that wraps at 32 bits gives the same varied bytes in each run. The 150000
  // bytes become 200000 base64 characters without padding, and the last line has 44 of them, so
  // the newline added by base64Lines() puts the closing boundary on its own line.
  for (int i = 0; i < 150000; ++i) {
    state = state * 1103515245 + 12345;
    pdf.push_back(static_cast<char>(state >> 16));
  }
  makeBase({{"misc.test", "misc"}});
  file({"Newsgroups: misc.test\nSubject: Big attachment\nMessage-ID: <big@part>\nMIME-Version: 1.0\n"
        "Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\nContent-Type: text/plain\n\nSee the file.\n"
        "--b\nContent-Type: application/pdf; name=\"big.pdf\"\nContent-Transfer-Encoding: base64\n\n" +
        base64Lines(pdf) + "--b--\n"});
  startApp();
  term().key(kKeyDown);
  term().key(kKeyEnter);
  term().key(kKeyEnter);
  const std::string path = base().root() + "big.pdf";
  selectLine("[Part 1: application/pdf");
  // With this mask a file created with mode 0666 would end up as 0644. The 0600 expected below
  // therefore has to come from the save itself and not from the mask of whoever runs the test.
  const mode_t old = ::umask(022);
  appendTo(path);
  run();
  ::umask(old);
  EXPECT_EQ(readFile(path), pdf);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "a saved part is the user's alone";
}

TEST_F(MimePartsTest, RefusingTheQuestionKeepsTheFile) {
  start();
  const std::string path = base().root() + "kept.pdf";
  writeFile(path, "keep me");
  selectLine("[Part 2: image/png");
  appendTo(path);
  term().key('n');
  run();
  EXPECT_EQ(readFile(path), "keep me");
}

TEST_F(MimePartsTest, OtherLinesAppendTheDecodedArticle) {
  start();
  const std::string path = base().root() + "article.txt";
  appendTo(path);
  run();
  const std::string text = readFile(path);
  EXPECT_NE(text.find("See the attached report.\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[Part 1: application/pdf, report.pdf, 1024 bytes]\n"), std::string::npos) << text;
  // "AAECAwQF" is base64 for the bytes 0 to 5, with which the PDF part begins.
  EXPECT_EQ(text.find("AAECAwQF"), std::string::npos) << "no base64 in what a person reads";
}

// A file name beyond ASCII, typed as the terminal sends it.
TEST_F(MimePartsTest, ArticleAppendsToAFileNamedBeyondAscii) {
  start();
  const std::string path = base().root() + "café日本.txt";
  appendTo(path);
  run();
  EXPECT_NE(readFile(path).find("See the attached report."), std::string::npos);
}

TEST_F(MimePartsTest, ThreadAppendedToAFileIsDecoded) {
  start();
  term().key(kKeyEsc);  // back to the thread list: the quoted-printable thread
  term().key(kKeyDown);
  const std::string path = base().root() + "thread.txt";
  term().then([] { saveThread("Thread/Append"); });
  term().type(path);
  term().key(kKeyEnter);
  run();
  const std::string text = readFile(path);
  EXPECT_NE(text.find("Grüße aus Köln, café crème.\n"), std::string::npos) << text;
  // "=FC" is the quoted-printable form of ü in Latin-1; finding it would mean the thread was
  // written undecoded.
  EXPECT_EQ(text.find("=FC"), std::string::npos) << text;
}

}  // namespace
}  // namespace tavik::testing
