// Outgoing messages with text beyond ASCII: MIME lines after the fixed
// header lines, RFC 2047 header fields, the body in UTF-8; read back by
// Python's email parser and by the queue's own reader.

#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include "platform/file.h"
#include "message/header_fields.h"
#include "reader/posting_queue.h"
#include "message/message_writer.h"
#include "tests/reader/reader_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavik::testing {
namespace {

// Writes outgoing messages with text beyond ASCII and checks them as raw bytes, through Python's
// parser and through the posting queue. The header fields are state shared outside the fixture:
// setHeaderField fills them, and writing or queuing a message takes them from there. SetUp clears
// them so that no test sees another's fields. The queue tests clear them once more before reading,
// so what headerField then returns must have come from the queue.
class MessageMimeTest : public ReaderFixture {
 protected:
  void SetUp() override {
    makeBase({});
    startReader();
    clearHeaderFields();
  }
  std::string write(const std::string& body, int mode = kMailMode) {
    writeFile(base().root() + "body", body);
    std::unique_ptr<File> in = File::open(base().root() + "body", "r");
    {
      // The inner block closes the output file before readFile opens it; otherwise text still in
      // its buffer would be missing.
      std::unique_ptr<File> out = File::open(base().root() + "message", "w");
      EXPECT_TRUE(writeMessage(*in, *out, 1767225600, "<id@x>", 2, mode, settings()));
    }
    return readFile(base().root() + "message");
  }
  // Keeps the line end of the last header line but not the blank line: two of the four bytes
  // searched for.
  std::string header(const std::string& message) { return message.substr(0, message.find("\r\n\r\n") + 2); }
};

TEST_F(MessageMimeTest, AsciiMessageHasNoMimeLines) {
  setHeaderField(kToGroups, "you@h");
  setHeaderField(kSubjectField, "Plain");
  const std::string message = write("plain text\n");
  EXPECT_EQ(message.find("MIME-Version"), std::string::npos) << message;
  EXPECT_NE(message.find("\r\nSubject: Plain\r\n"), std::string::npos) << message;
}

TEST_F(MessageMimeTest, NonAsciiGetsMimeLinesAfterTheFixedOnesAndEncodedFields) {
  setHeaderField(kToGroups, "you@h");
  setHeaderField(kSubjectField, "Grüße ä");
  setHeaderField(kFullNameField, "Jörg Müller");
  setHeaderField(kKeywordsField, "café");
  const std::string message = write("Text with ä.\n");
  const std::string head = header(message);
  // The cast matters where char is signed: the bytes of ä would be negative there and pass as less
  // than 0x80.
  for (char c : head) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << head;
  const std::size_t lines = head.find("Lines: 2\r\n");
  ASSERT_NE(lines, std::string::npos) << head;
  // "Lines: 2" and its line end are 10 bytes. The comparison runs to the end of the header, so the
  // MIME lines must also be the last ones.
  EXPECT_EQ(head.substr(lines + 10),
            "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
            "Content-Transfer-Encoding: 8bit\r\n");
  EXPECT_NE(head.find("\r\nSubject: =?"), std::string::npos) << head;
  // The body goes out as 8bit: ä stays the two bytes C3 A4, and only the line end changes, from LF
  // to CRLF.
  EXPECT_EQ(message.substr(message.find("\r\n\r\n") + 4), "Text with \xC3\xA4.\r\n");
}

TEST_F(MessageMimeTest, ComposedMessageRoundTripsThroughPythonsParser) {
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3";
  setHeaderField(kToGroups, "you@h");
  setHeaderField(kSubjectField, "Grüße, ä");
  const std::string body = "Text with ä.\n€ and 日本\n";
  write(body);
  // The script writes the decoded subject, a bar and the body. It turns CRLF back into LF, and
  // newline='' keeps Python from changing line ends again, so the result can be compared with the
  // original body.
  writeFile(base().root() + "read.py",
            "import sys\n"
            "from email import policy\n"
            "from email.parser import BytesParser\n"
            "m = BytesParser(policy=policy.default).parse(open(sys.argv[1], 'rb'))\n"
            "open(sys.argv[2], 'w', encoding='utf-8', newline='').write(\n"
            "    str(m['subject']) + '|' + m.get_content().replace('\\r\\n', '\\n'))\n");
  commandOutput("/usr/bin/python3 " + base().root() + "read.py " + base().root() + "message " + base().root() +
                "parsed");
  EXPECT_EQ(readFile(base().root() + "parsed"), "Grüße, ä|" + body);
}

TEST_F(MessageMimeTest, QueuedMessageReadsBackDecoded) {
  setHeaderField(kToGroups, "you@h");
  setHeaderField(kSubjectField, "Grüße und 日本語");
  setHeaderField(kFullNameField, "Jörg");
  // The line is 1103 bytes long, more than the 998 that mail allows in a line, so it cannot travel
  // as 8bit.
  writeFile(base().root() + "body", "ä " + std::string(1100, 'x') + "\n");  // quoted-printable
  std::unique_ptr<File> in = File::open(base().root() + "body", "r");
  RecipientList recipients = {"you@h"};
  ASSERT_TRUE(queuePosting(settings(), kMailMode, 1, recipients, *in));
  clearHeaderFields();
  char here[PATH_MAX];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  // readQueued leaves the body as post.tmp in the current directory, so the test moves into its
  // base. It moves back before the checks, as the directory is shared by the whole process.
  ASSERT_EQ(chdir(base().root().c_str()), 0);
  const int mode = readQueued(settings(), "2", true);
  const std::string post = readFile(base().root() + "post.tmp");
  ASSERT_EQ(chdir(here), 0);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(headerField(kSubjectField), "Grüße und 日本語");
  EXPECT_EQ(post, "ä " + std::string(1100, 'x') + "\n");
}

// The limits are for typing: what the queue holds comes back whole, an
// encoded subject of more than its 60 characters and a To of more than 200.
TEST_F(MessageMimeTest, QueuedFieldsLongerThanTheirLimitReadBackWhole) {
  std::string wide;
  for (int i = 0; i < 70; ++i) wide += "ä";
  std::string to;
  // Ten addresses of 19 characters, twenty of 20 and 29 separators make 648 characters.
  for (int i = 0; i < 30; ++i) to += (i ? ", " : "") + std::string("reader") + std::to_string(i) + "@example.org";
  ASSERT_GT(to.size(), 200u);
  setHeaderField(kToGroups, to);
  setHeaderField(kSubjectField, wide);
  // Shows that setting the field does not cut it, so a shorter subject later would be the queue's
  // doing.
  EXPECT_EQ(headerField(kSubjectField), wide);
  writeFile(base().root() + "body", "Text.\n");
  std::unique_ptr<File> in = File::open(base().root() + "body", "r");
  RecipientList recipients = {"reader0@example.org"};
  ASSERT_TRUE(queuePosting(settings(), kMailMode, 1, recipients, *in));
  clearHeaderFields();
  std::string failure;
  ASSERT_EQ(readQueuedText(settings(), "2", nullptr, &failure), 1) << failure;
  EXPECT_EQ(headerField(kSubjectField), wide);
  EXPECT_EQ(headerField(kToGroups), to);
}

}  // namespace
}  // namespace tavik::testing
