// Decoding articles for display, over messages made by Python's email
// package (tests/data/mime/make_fixtures.py).

#include "message/mime_message.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tavik::testing {
namespace {

// Binary mode hands the decoder the exact bytes of the file. A file that cannot be opened is
// reported by name and gives an empty string, since EXPECT_TRUE does not stop the test.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(TAVIK_SOURCE_DIR) + "/tests/data/mime/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The decoded body: what follows the first empty line.
std::string body(const DecodedArticle& article) {
  // The 2 skips both line ends. Text without an empty line has no body here, which looks the same
  // as an empty one.
  const std::size_t blank = article.text.find("\n\n");
  return blank == std::string::npos ? std::string() : article.text.substr(blank + 2);
}

// Finds the field only at the start of a line, so the name inside another line's text does not
// count. The first line has no line end before it, so rfind with position 0 tests for it
// separately. A missing field gives an empty string. On a last line without a line end the length
// becomes huge and substr cuts it to what is there.
std::string headerLine(const DecodedArticle& article, const std::string& name) {
  const std::size_t at = article.text.find("\n" + name + ": ");
  const std::size_t start = at == std::string::npos ? (article.text.rfind(name + ": ", 0) == 0 ? 0 : at) : at + 1;
  if (start == std::string::npos) return std::string();
  return article.text.substr(start, article.text.find('\n', start) - start);
}

TEST(MimeMessage, DecodesBodiesToUtf8) {
  struct Case {
    const char* file;
    const char* body;
  };
  // The multipart alternative shows its plain version, while a message with HTML alone is reduced
  // to text with "* " for list items. The unknown charset falls back to a reading as Latin-1.
  const Case cases[] = {
      {"qp_latin1.eml", "Grüße aus Köln, café crème.\nZweite Zeile mit = Zeichen.\n"},
      {"base64_utf8.eml", "café €\n日本語のテキスト\nEmoji 😀 line\n"},
      {"alternative.eml", "Plain version: naïve.\n"},
      {"html_only.eml", "Fish & chips <today>\nPrice: 5€\n* one\n* two\n"},
      {"plain_latin1.eml", "Café crème.\n"},
      {"unknown_charset.eml", "Café in Latin-1.\n"},
  };
  for (const Case& c : cases) {
    // The second argument is the charset setting for text that names none; a charset named by the
    // message is used instead, as the UTF-8 cases show.
    const DecodedArticle article = decodeArticle(fixture(c.file), "ISO-8859-1");
    EXPECT_TRUE(article.changed) << c.file;
    EXPECT_EQ(body(article), c.body) << c.file;
    EXPECT_TRUE(article.attachments.empty()) << c.file;
  }
}

TEST(MimeMessage, DecodesEncodedWordsInHeaderFields) {
  struct Case {
    const char* file;
    const char* name;
    const char* line;
  };
  const Case cases[] = {
      {"qp_latin1.eml", "Subject", "Subject: Grüße aus Köln"},
      {"base64_utf8.eml", "Subject", "Subject: café € 日本語"},
      {"base64_utf8.eml", "From", "From: Jörg Müller <joerg@example.org>"},
      // Two charsets, a folded line, and the blank between words inside
      // the second and third word.
      {"split_subject.eml", "Subject", "Subject: Café und süßer Kuchen €"},
      {"plain_latin1.eml", "Subject", "Subject: Café"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(headerLine(decodeArticle(fixture(c.file), "ISO-8859-1"), c.name), c.line) << c.file;
  }
  // The folded field is one line now; the next field follows it.
  const DecodedArticle split = decodeArticle(fixture("split_subject.eml"), "ISO-8859-1");
  EXPECT_NE(split.text.find("Kuchen €\nMessage-ID: <split@example.org>\n"), std::string::npos) << split.text;
}

TEST(MimeMessage, ListsPartsThatAreNotTextWithTheirDecodedBytes) {
  const DecodedArticle article = decodeArticle(fixture("mixed_attachment.eml"), "ISO-8859-1");
  // This has to be an ASSERT, because the lines below index both attachments.
  ASSERT_EQ(article.attachments.size(), 2u);
  const MimeAttachment& pdf = article.attachments[0];
  EXPECT_EQ(pdf.type, "application/pdf");
  EXPECT_EQ(pdf.name, "report.pdf");
  // Four runs of all 256 byte values make the 1024 bytes that the marker line also states. A
  // decoder that changed any byte value, such as a zero or a line end, would fail the comparison.
  std::string expected;
  for (int i = 0; i < 4; ++i) {
    for (int b = 0; b < 256; ++b) expected.push_back(static_cast<char>(b));
  }
  EXPECT_EQ(pdf.data, expected);
  EXPECT_EQ(article.attachments[1].type, "image/png");
  EXPECT_EQ(article.attachments[1].name, "Übersicht.png");
  // Each attachment leaves a marker in the text at its place. Markers count from 1, the
  // attachments vector from 0.
  EXPECT_EQ(body(article),
            "See the attached report.\n\n"
            "[Part 1: application/pdf, report.pdf, 1024 bytes]\n\n"
            "[Part 2: image/png, Übersicht.png, 32 bytes]\n");
  for (const MimeAttachment& part : article.attachments) {
    // lineOffset counts from the start of article.text, header included, and not from the start of
    // the body. The six characters compared are "[Part ".
    EXPECT_EQ(article.text.compare(part.lineOffset, 6, "[Part "), 0);
  }
}

TEST(MimeMessage, BrokenStructureStillShowsTheRawText) {
  const DecodedArticle article = decodeArticle(fixture("broken_boundary.eml"), "ISO-8859-1");
  EXPECT_NE(body(article).find("The raw text is still shown."), std::string::npos) << article.text;
  // A part that cannot be delimited is shown as text and must not be listed as an attachment as
  // well.
  EXPECT_TRUE(article.attachments.empty());
}

TEST(MimeMessage, PlainUtf8IsLeftAsItIs) {
  // changed stays false when decoding has nothing to do; having a charset setting does not by
  // itself set it.
  EXPECT_FALSE(decodeArticle(fixture("plain_utf8.eml"), "ISO-8859-1").changed);
  EXPECT_FALSE(decodeArticle("Subject: plain\n\nascii only\n", "ISO-8859-1").changed);
}

TEST(MimeMessage, UnlabelledTextFollowsTheSetting) {
  // 0x82 is "é" in code page 437 and a control in ISO-8859-1.
  const std::string raw = "Subject: x\n\ncaf\x82\n";
  EXPECT_EQ(body(decodeArticle(raw, "CP437")), "café\n");
  // The control U+0082 is two bytes in UTF-8, so even this reading changes the text.
  EXPECT_EQ(body(decodeArticle(raw, "ISO-8859-1")), "caf\u0082\n");
  // An unknown setting reads the text as ISO-8859-1 rather than failing.
  EXPECT_EQ(body(decodeArticle("Subject: x\n\ncaf\xe9\n", "no-such-charset")), "café\n");
}

TEST(MimeMessage, HeaderWithoutEndIsAllHeader) {
  const DecodedArticle article = decodeArticle("Subject: =?UTF-8?Q?caf=C3=A9?=\nFrom: x", "ISO-8859-1");
  // With no empty line the whole input is treated as header, so the encoded word is decoded, and
  // the missing last line end is added.
  EXPECT_EQ(article.text, "Subject: café\nFrom: x\n");
}

TEST(MimeMessage, HeaderTextDecoding) {
  struct Case {
    const char* raw;
    const char* decoded;
  };
  // The encoding letter is accepted in lower case. "Y2Fm6Q==" is base64 for "caf" and the byte E9,
  // which ISO-8859-1 reads as "é"; the first case reaches the same text from the UTF-8 bytes C3
  // A9.
  const Case cases[] = {
      {"=?utf-8?q?caf=C3=A9?=", "café"},
      {"=?iso-8859-1?b?Y2Fm6Q==?=", "café"},
      {"plain text", "plain text"},
      {"caf\xe9", "café"},                          // raw 8-bit, not UTF-8
      {"=?koi8-r?b?8NLJ18XU?=", "Привет"},           // a Cyrillic charset
      {"=?utf-8?q?broken", "=?utf-8?q?broken"},     // no end: left alone
  };
  for (const Case& c : cases) EXPECT_EQ(decodeHeaderText(c.raw, "ISO-8859-1"), c.decoded) << c.raw;
}

}  // namespace
}  // namespace tavik::testing
