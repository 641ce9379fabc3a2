/*
 * Checks how a message is turned into the text an mbox file stores, and how that text is then
 * described for the index. The "From " line and the Status line are tested alone first, then
 * mboxMessage, which puts both into a whole message. Its second argument tells a message copied
 * from a mail file, whose bytes are kept where possible, from one entering from elsewhere, which
 * is rewritten with LF ends and quoting. The local time zone is process-wide state that the
 * expected dates depend on, so the fixture sets it and puts it back.
 */
#include "mail/mbox_message.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "mail/mail_boundary.h"

namespace tavik::testing {
namespace {

// Sun Jan  3 08:00:00 2027 UTC.
constexpr std::time_t kNow = 1798963200;

class MboxMessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // Copied into a string, because the pointer from getenv may no longer be good once setenv
    // changes the variable.
    savedTz_ = tz != nullptr ? tz : "";
    hadTz_ = tz != nullptr;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    if (hadTz_) {
      setenv("TZ", savedTz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::string savedTz_;
  // An unset TZ and an empty one mean different things to the C library, so the empty string in
  // savedTz_ is not enough to tell which to restore.
  bool hadTz_ = false;
};

// An empty Return-Path falls through to From, whose name is matched in either case. An address
// whose bracket is never closed counts as no sender.
TEST_F(MboxMessageTest, FromLineNamesTheSenderAndTheLocalTimeInAsctimeForm) {
  struct Case {
    const char* header;
    const char* line;
  } cases[] = {
      {"Return-Path: <bounce@example.org>\nFrom: A <a@example.org>\n", "From bounce@example.org Sun Jan  3 08:00:00 2027\n"},
      {"Return-Path: <>\nFrom: A <a@example.org>\n", "From a@example.org Sun Jan  3 08:00:00 2027\n"},
      {"from: b@example.org (B)\r\n", "From b@example.org Sun Jan  3 08:00:00 2027\n"},
      {"Subject: none\n", "From MAILER-DAEMON Sun Jan  3 08:00:00 2027\n"},
      {"From: Broken <no end\n", "From MAILER-DAEMON Sun Jan  3 08:00:00 2027\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(fromLine(c.header, kNow), c.line) << c.header;
  // EST5 is five hours behind UTC, so 08:00 becomes 03:00: the line follows the zone in force at
  // the call.
  setenv("TZ", "EST5", 1);
  tzset();
  EXPECT_EQ(fromLine("", kNow), "From MAILER-DAEMON Sun Jan  3 03:00:00 2027\n");
}

// No Status line counts as unread, so an unread message may go without one but a read message may
// not. The order of the letters does not matter. With a CR LF end, "R" and "U" are written anew
// even when the mark agrees, while "RO" is accepted.
TEST_F(MboxMessageTest, StatusLineIsNeededOnlyWhenItDoesNotTellTheMark) {
  struct Case {
    const char* header;
    bool read;
    bool needed;
  } cases[] = {
      {"Status: RO\n", true, false}, {"Status: OR\n", true, false}, {"Status: O\n", false, false},
      {"Status: U\n", false, false}, {"", false, false},            {"Status: O\n", true, true},
      {"Status: RO\n", false, true}, {"", true, true},              {"Status: R\r\n", true, true},
      {"Status: U\r\n", false, true}, {"status:  RO\r\n", true, false},
  };
  for (const Case& c : cases) {
    // The Subject line in front keeps the header from being empty in the cases that have no Status
    // line.
    EXPECT_EQ(statusNeedsLine(std::string("Subject: s\n") + c.header, c.read), c.needed) << c.header << c.read;
  }
}

// A Status line that must change is replaced where it stands; a missing one is added as the
// header's last line. An old separator goes only from the end of the message: the same four bytes
// with text after them are body.
TEST_F(MboxMessageTest, CopiedMessageKeepsItsBytesButNotAnOldSeparator) {
  const std::string kept = "From a@b Sun Jan  3 08:00:00 2027\r\nSubject: s\r\nStatus: RO\r\n\r\n>From x\r\n\r\n";
  // CR LF ends and the quoted ">From x" stay as they are: the mark already agrees, and quoting
  // again would add a ">" at each copy.
  EXPECT_EQ(mboxMessage(kept, true, true, kNow), kept);
  EXPECT_TRUE(keepsStoredForm(kept, true, kept, true));
  struct Case {
    const char* name;
    std::string in;
    bool read;
    std::string out;
  } cases[] = {
      {"old separator", "From a@b x\nSubject: s\n\nBody.\n\x01\x01\x01\x01\r\n", false,
       "From a@b x\nSubject: s\n\nBody.\n\n"},
      {"separator and empty lines", "From a@b x\nSubject: s\n\nBody.\n\n\x01\x01\x01\x01\n\n", false,
       "From a@b x\nSubject: s\n\nBody.\n\n"},
      {"Ctrl-A body line kept", "From a@b x\nSubject: s\n\n\x01\x01\x01\x01\nMore.\n\n", false,
       "From a@b x\nSubject: s\n\n\x01\x01\x01\x01\nMore.\n\n"},
      {"mark changed", "From a@b x\nStatus: O\nSubject: s\n\nB.\n\n", true, "From a@b x\nStatus: RO\nSubject: s\n\nB.\n\n"},
      {"old CR status", "From a@b x\nSubject: s\nStatus: R\r\n\nB.\n", true, "From a@b x\nSubject: s\nStatus: RO\n\nB.\n\n"},
      {"no status, read", "From a@b x\nSubject: s\n\nB.\n\n", true, "From a@b x\nSubject: s\nStatus: RO\n\nB.\n\n"},
      {"no line end", "From a@b x\nSubject: s\n\nB.", false, "From a@b x\nSubject: s\n\nB.\n\n"},
      {"a From line that would split", "From a@b x\nSubject: s\n\nFrom me.\n\n", false,
       "From a@b x\nSubject: s\n\n>From me.\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = mboxMessage(c.in, true, c.read, kNow);
    EXPECT_EQ(out, c.out);
    // The body is not looked through: a file split at "From " lines has
    // none inside a message.
    if (c.name != std::string("a From line that would split")) {
      // keepsStoredForm must say yes exactly when mboxMessage would give back the same bytes; a
      // wrong yes would keep a stale Status line or an old separator.
      EXPECT_EQ(keepsStoredForm(c.in, true, c.in, c.read), out == c.in);
    }
  }
}

// An existing "From " line is kept and only loses its CR, and "Status: R" becomes "Status: RO" in
// place. "From: no" in the body has a colon, not a space, after "From", so it is not quoted. With
// a header only, one empty line ends both header and message.
TEST_F(MboxMessageTest, EnteredMessageGetsAFromLineLfEndsAndMboxrdQuoting) {
  struct Case {
    const char* name;
    std::string in;
    bool read;
    std::string out;
  } cases[] = {
      {"news", "Path: x\r\nFrom: a@b\r\nStatus: R\r\n\r\nFrom here\r\n>From there\r\n>>From far\r\nFrom: no\r\n", true,
       "From a@b Sun Jan  3 08:00:00 2027\nPath: x\nFrom: a@b\nStatus: RO\n\n>From here\n>>From there\n>>>From far\n"
       "From: no\n\n"},
      {"own From line", "From old@x Mon Jan  1 00:00:00 1990\r\nSubject: s\r\n\r\nB.\r\n", false,
       "From old@x Mon Jan  1 00:00:00 1990\nSubject: s\nStatus: O\n\nB.\n\n"},
      {"header only", "Subject: s", false, "From MAILER-DAEMON Sun Jan  3 08:00:00 2027\nSubject: s\nStatus: O\n\n"},
      {"old separator", "Subject: s\n\nB.\n\x01\x01\x01\x01\r\n", false,
       "From MAILER-DAEMON Sun Jan  3 08:00:00 2027\nSubject: s\nStatus: O\n\nB.\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mboxMessage(c.in, false, c.read, kNow), c.out);
  }
  // A message of a mail file without a "From " line of its own enters too.
  EXPECT_EQ(mboxMessage("Subject: s\n\nB.\n", true, false, kNow),
            "From MAILER-DAEMON Sun Jan  3 08:00:00 2027\nSubject: s\nStatus: O\n\nB.\n\n");
}

// The offset is the place in the file given by the caller, but header positions count from the
// message's start: the From value is at 17, after 11 bytes of "From " line and 6 of "From: ". Zero
// means the header is absent. The subject position includes "Re: " but the hash does not, so a
// reply and its original hash alike.
TEST_F(MboxMessageTest, RecordOfAWrittenMessageFindsItsHeaders) {
  const std::string text = "From a@b x\nFrom: a@b\nSubject: Re: Hello\nMessage-ID: <m@b>\n\nSubject: body\n\n";
  HashString hash;
  const IndexEntry entry = describeMessage(text, 100, &hash);
  EXPECT_EQ(entry.offset, 100);
  EXPECT_EQ(entry.length, text.size());
  EXPECT_EQ(entry.fromPos, text.find("a@b\nSubject"));
  EXPECT_EQ(entry.subjectPos, text.find("Re: Hello"));
  EXPECT_EQ(entry.messageIdPos, text.find("<m@b>"));
  EXPECT_EQ(entry.referencesPos, 0);
  EXPECT_EQ(hash, HashString("Hello"));
}

TEST(MailBoundaryTest, OldSeparatorIsExactlyFourCtrlA) {
  EXPECT_TRUE(isOldSeparator("\x01\x01\x01\x01\r\n"));
  EXPECT_TRUE(isOldSeparator("\x01\x01\x01\x01\n"));
  EXPECT_TRUE(isOldSeparator("\x01\x01\x01\x01"));
  EXPECT_FALSE(isOldSeparator("\x01\x01\x01\x01x\n"));
  EXPECT_FALSE(isOldSeparator("\x01\x01\x01\n"));
  const MailBoundary boundary("From ");
  // The result is where the separator starts, here after the 6 bytes of "Body.\n", even with an
  // empty line behind it; -1 means there is none.
  EXPECT_EQ(boundary.endSeparator("Body.\n\x01\x01\x01\x01\r\n\n"), 6);
  EXPECT_EQ(boundary.endSeparator("Body.\n\x01\x01\x01\x01 text\n"), -1);
}

}  // namespace
}  // namespace tavik::testing
