// Outgoing MIME text, read back by Python's email parser, which reads mail
// as RFC 5322 and 2045 say.

#include "message/mime_writing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavik::testing {
namespace {

TEST(MimeWriting, AsciiStaysAsItIs) {
  EXPECT_EQ(encodeHeaderText("Plain subject"), "Plain subject");
  // Parentheses delimit a comment in a header field, so those inside the name need a backslash or
  // the comment would nest.
  EXPECT_EQ(encodeComment("A (nick) Name"), "A \\(nick\\) Name");
  const MimeBody body = mimeBody("text\n");
  EXPECT_EQ(body.body, "text\n");
  // Short lines are labelled 8bit even when the text is plain ASCII.
  EXPECT_NE(body.headerLines.find("Content-Transfer-Encoding: 8bit\n"), std::string::npos);
}

TEST(MimeWriting, LongLinesGoQuotedPrintable) {
  // 1200 letters without a break exceed the 998 characters that RFC 5322 allows in a line, so this
  // body cannot go out as it is.
  const std::string line(1200, 'x');
  const MimeBody body = mimeBody("ä " + line + "\n");
  EXPECT_NE(body.headerLines.find("Content-Transfer-Encoding: quoted-printable\n"), std::string::npos);
  // "ä" is C3 A4 in UTF-8 and takes six characters when encoded; the blank after it stays a blank.
  EXPECT_EQ(body.body.substr(0, 7), "=C3=A4 ");
  // Measures each line without its line end; end is set in the body before the step uses it. 76 is
  // the quoted-printable limit and includes the "=" of a soft break.
  for (std::size_t start = 0, end; start < body.body.size(); start = end + 1) {
    end = body.body.find('\n', start);
    if (end == std::string::npos) end = body.body.size();
    EXPECT_LE(end - start, 76u);
  }
}

// A whole message in the shape the writer makes, parsed by Python.
TEST(MimeWriting, MessageRoundTripsThroughPythonsParser) {
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3";
  const std::string subject = "Grüße, ä and 日本語 – a long subject that needs more than one encoded word";
  const std::string body = "Text with ä.\nSecond line: €\n";
  const MimeBody mime = mimeBody(body);
  // headerLines brings its own line ends, so Message-ID can follow it directly.
  const std::string message = "From: user@host.example (" + encodeComment("Jörg Müller") + ")\n" +
                              "Subject: " + encodeHeaderText(subject) + "\n" + mime.headerLines +
                              "Message-ID: <1@host.example>\n\n" + mime.body;
  // Only the part before the empty line must be ASCII; an 8bit body may keep its UTF-8 bytes.
  EXPECT_FALSE(hasNonAscii(message.substr(0, message.find("\n\n"))));
  TempDir dir;
  writeFile(dir.file("message"), message);
  writeFile(dir.file("read.py"),
            "import sys\n"
            "from email import policy\n"
            "from email.parser import BytesParser\n"
            "m = BytesParser(policy=policy.default).parse(open(sys.argv[1], 'rb'))\n"
            "from email.header import decode_header, make_header\n"
            "out = open(sys.argv[2], 'w', encoding='utf-8')\n"
            "out.write(str(m['subject']) + '\\n')\n"
            "# The full name is a comment: the default policy drops comments.\n"
            "raw = [v for k, v in m.raw_items() if k.lower() == 'from'][0]\n"
            "out.write(str(make_header(decode_header(raw.split('(', 1)[1]))) + '\\n')\n"
            "out.write(m.get_content())\n");
  commandOutput("/usr/bin/python3 " + dir.file("read.py") + " " + dir.file("message") + " " + dir.file("out"));
  // The script cuts the raw From value after the first "(", so the closing parenthesis is still
  // there.
  EXPECT_EQ(readFile(dir.file("out")),
            subject + "\n" + "Jörg Müller)\n" + body);
}

}  // namespace
}  // namespace tavik::testing
