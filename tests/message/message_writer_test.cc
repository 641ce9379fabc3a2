// The message text: the header lines in their order from the twelve fields,
// the Date with the zone's numeric offset whatever TZ holds, and the
// Message-ID forms.

#include "message/message_writer.h"

#include <string>
#include <vector>

#include "platform/file.h"
#include "message/header_fields.h"
#include "tests/reader/reader_fixture.h"
#include "tests/support/temp_dir.h"

namespace tavik::testing {
namespace {

struct DateCase {
  const char* zone;
  int64_t instant;
  const char* date;
};

TEST(PostingDate, NumericOffsetOfTheLocalZoneWhateverTzHolds) {
  // 1767225600 is midnight UTC on 1 January 2026 and 1782864000 is midnight UTC on 1 July, so a
  // zone with summer time must show two offsets. In the POSIX form the sign is reversed: "CET-1"
  // lies one hour east of UTC and prints +0100.
  const DateCase cases[] = {
      {"UTC", 1767225600, "Thu, 01 Jan 2026 00:00:00  +0000"},
      {"Europe/Berlin", 1767225600, "Thu, 01 Jan 2026 01:00:00  +0100"},
      {"Europe/Berlin", 1782864000, "Wed, 01 Jul 2026 02:00:00  +0200"},
      {"EST5EDT", 1767225600, "Wed, 31 Dec 2025 19:00:00  -0500"},
      {"EST5EDT", 1782864000, "Tue, 30 Jun 2026 20:00:00  -0400"},
      {"CET-1", 1767225600, "Thu, 01 Jan 2026 01:00:00  +0100"},
      {"Asia/Kolkata", 1767225600, "Thu, 01 Jan 2026 05:30:00  +0530"},
  };
  for (const DateCase& c : cases) {
    ScopedEnv zone("TZ", c.zone);
    EXPECT_EQ(postingDate(c.instant), c.date) << c.zone;
  }
}

TEST(PostingDate, EnglishNamesWhateverTheLocale) {
  ScopedEnv zone("TZ", "UTC");
  ScopedEnv locale("LC_ALL", "de_DE.UTF-8");
  // setlocale reads LC_ALL from the environment at this call, so the variable must be set before
  // it.
  std::setlocale(LC_ALL, "");
  EXPECT_EQ(postingDate(1782864000), "Wed, 01 Jul 2026 00:00:00  +0000");
  // The locale belongs to the whole process and ScopedEnv covers only the variable, so it is put
  // back by hand for the tests that follow.
  std::setlocale(LC_ALL, "C");
}

class WriteMessageTest : public ReaderFixture {
 protected:
  void SetUp() override {
    // The header fields are set through free functions and are not part of this fixture. Without
    // the clearing, values from one test would show up in the next one's message.
    makeBase({});
    startReader();
    clearHeaderFields();
  }
  // The message for mode with body "one\ntwo\n", as CR LF text.
  std::string written(int mode) {
    TempDir dir;
    writeFile(dir.file("body"), "one\ntwo\n");
    std::unique_ptr<File> body = File::open(dir.file("body"), "r");
    {
      // The inner block destroys the output file before readFile looks at it, so nothing is still
      // waiting in a buffer.
      std::unique_ptr<File> out = File::open(dir.file("out"), "w");
      // The caller supplies the instant, the Message-ID and the line count; the 2 comes out as
      // "Lines: 2".
      EXPECT_TRUE(writeMessage(*body, *out, 1767225600, "<id@x>", 2, mode, settings()));
    }
    return readFile(dir.file("out"));
  }
};

TEST_F(WriteMessageTest, NewsWithEveryFieldInTheFixedOrderAndNoBcc) {
  ScopedEnv zone("TZ", "UTC");
  // Values are listed by field index, which is not the output order: index 0 comes out as
  // Newsgroups, the eighth line. The last value, b@h, must not appear at all.
  const char* values[kHeaderFieldCount] = {"misc.a,misc.b", "Subj", "me", "My Name", "r@h",
                                           "<a@b>", "kw", "sum", "local", "misc.a", "c@h", "b@h"};
  for (int i = 0; i < kHeaderFieldCount; ++i) setHeaderField(i, values[i]);
  EXPECT_EQ(written(kNewsMode),
            "Path: testnode.example.org!tester\r\n"
            "From: me@testnode.example.org (My Name)\r\n"
            "Subject: Subj\r\n"
            "Reply-To: r@h\r\n"
            "References: <a@b>\r\n"
            "Keywords: kw\r\n"
            "Summary: sum\r\n"
            "Newsgroups: misc.a,misc.b\r\n"
            "Distribution: local\r\n"
            "Followup-To: misc.a\r\n"
            "Cc: c@h\r\n"
            "Message-ID: <id@x>\r\n"
            "X-Mailer: tavik 1.0\r\n"
            "Date: Thu, 01 Jan 2026 00:00:00  +0000\r\n"
            "Organization: Testing\r\n"
            "Lines: 2\r\n"
            "\r\n"
            "one\r\ntwo\r\n");
}

TEST_F(WriteMessageTest, MailWithEmptySenderFieldsTakesTheSettings) {
  ScopedEnv zone("TZ", "UTC");
  // The same field that gives Newsgroups for news gives To here. Fields left empty, such as
  // Subject, produce no line, while the user and full name in From fall back to the settings.
  setHeaderField(kToGroups, "you@there");
  setHeaderField(kDistributionField, "local");  // not for mail
  EXPECT_EQ(written(kForwardMode),
            "Path: testnode.example.org!tester\r\n"
            "From: tester@testnode.example.org (Test User)\r\n"
            "To: you@there\r\n"
            "Message-ID: <id@x>\r\n"
            "X-Mailer: tavik 1.0\r\n"
            "Date: Thu, 01 Jan 2026 00:00:00  +0000\r\n"
            "Organization: Testing\r\n"
            "Lines: 2\r\n"
            "\r\n"
            "one\r\ntwo\r\n");
}

TEST_F(WriteMessageTest, MessageIdNamesTimeQueueNumberAndUser) {
  // The instant, the 42 and the user name are joined by dots, with "snx" directly after the name
  // and the node after the @.
  EXPECT_EQ(postingMessageId(settings(), 1767225600, 42), "<1767225600.42.testersnx@testnode.example.org>");
}

}  // namespace
}  // namespace tavik::testing
