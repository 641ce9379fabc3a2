// A message entering an mbox from elsewhere: its "From " line, its quoting
// and line ends, whatever pieces it arrives in; and the locked append.

#include "mail/mbox_delivery.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "tests/support/temp_dir.h"

namespace tavik::testing {
namespace {

// The expected text comes in two parts because the test builds the "From " line itself: "From ",
// the sender, the fixed date of kWhen, then formatted.
struct FormatCase {
  const char* name;
  std::string message;
  std::string formatted;  // after the "From " line
  std::string sender;
};

class MboxFormat : public ::testing::TestWithParam<FormatCase> {
 protected:
  // The "From " line gives local time, so the zone is set to UTC to make kWhen read 08:00:00 on
  // every machine; tzset makes the C library take up the new TZ.
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

// Sun Jan  3 08:00:00 2027 UTC.
constexpr std::time_t kWhen = 1798963200;

TEST_P(MboxFormat, WholeAndInPiecesAlike) {
  const FormatCase& c = GetParam();
  std::string expected = "From " + c.sender + " Sun Jan  3 08:00:00 2027\n" + c.formatted;
  EXPECT_EQ(formatForMbox(c.message, kWhen), expected);
  // Byte by byte: every split of a CR LF, a "From " and the header's end.
  MboxFormatter formatter(kWhen);
  std::string out;
  // The view covers a loop variable that is gone on the next turn, so add must have taken what it
  // needs by the time it returns.
  for (char byte : c.message) formatter.add(std::string_view(&byte, 1), &out);
  // In the Empty case add is never called, so the "From MAILER-DAEMON" line and the empty line
  // after it come from finish alone.
  formatter.finish(&out);
  EXPECT_EQ(out, expected);
}

// One ">" goes before a body line that is "From " after any run of ">", so ">From there" becomes
// ">>From there"; "From", "Fromage" and "> From x" do not match. A final "end" without a newline
// gets two: one ends the line, one makes the empty line that closes the message.
INSTANTIATE_TEST_SUITE_P(
    Cases, MboxFormat,
    ::testing::Values(
        FormatCase{"ReturnPathFirst", "Return-Path: <rp@x.example>\nFrom: A <a@x.example>\n\nHi\n",
                   "Return-Path: <rp@x.example>\nFrom: A <a@x.example>\n\nHi\n\n", "rp@x.example"},
        FormatCase{"FromAddressInBrackets", "From: \"A B\" <a@x.example>\r\nSubject: s\r\n\r\nHi\r\n",
                   "From: \"A B\" <a@x.example>\nSubject: s\n\nHi\n\n", "a@x.example"},
        FormatCase{"FromAddressWithComment", "From: a@x.example (A B)\n\nHi\n",
                   "From: a@x.example (A B)\n\nHi\n\n", "a@x.example"},
        FormatCase{"FoldedFrom", "Subject: s\nFrom: A\n <a@x.example>\n\nHi\n",
                   "Subject: s\nFrom: A\n <a@x.example>\n\nHi\n\n", "a@x.example"},
        FormatCase{"NullReturnPathUsesFrom", "Return-Path: <>\nFrom: a@x.example\n\nHi\n",
                   "Return-Path: <>\nFrom: a@x.example\n\nHi\n\n", "a@x.example"},
        FormatCase{"NoSender", "Subject: s\n\nHi\n", "Subject: s\n\nHi\n\n", "MAILER-DAEMON"},
        FormatCase{"QuotingMboxrd",
                   "From: a@x.example\n\nFrom here\n>From there\n>>From far\nFrom\nFromage\n> From x\n",
                   "From: a@x.example\n\n>From here\n>>From there\n>>>From far\nFrom\nFromage\n> From x\n\n",
                   "a@x.example"},
        FormatCase{"LoneCrStaysAndNoFinalNewline", "From: a@x.example\n\nA\rB\r\nend",
                   "From: a@x.example\n\nA\rB\nend\n\n", "a@x.example"},
        FormatCase{"EightBitBytes", "From: a@x.example\n\n\xe9t\xe9\n", "From: a@x.example\n\n\xe9t\xe9\n\n",
                   "a@x.example"},
        FormatCase{"NoHeader", "\nbody only\n", "\nbody only\n\n", "MAILER-DAEMON"},
        FormatCase{"Empty", "", "\n", "MAILER-DAEMON"}),
    [](const auto& info) { return std::string(info.param.name); });

// The ID stands on a folded line, and its leading blanks are not part of it. The written count
// takes in the added "From " line, as out does.
TEST(MboxFormatter, GivesTheMessageId) {
  MboxFormatter formatter(kWhen);
  std::string out;
  formatter.add("Message-ID:\n  <id@x.example>\nFrom: a@x.example\n\nbody\n", &out);
  formatter.finish(&out);
  EXPECT_EQ(formatter.messageId(), "<id@x.example>");
  EXPECT_EQ(formatter.written(), static_cast<int64_t>(out.size()));
}

TEST(MboxAppender, CreatesPrivateMailboxAndAppendsUnderTheLock) {
  TempDir dir;
  std::string path = dir.file("mbox");
  // With this umask a file created as 0666 would end up 0644, so the 0600 below must come from the
  // mode open asks for.
  umask(022);
  MboxAppender box;
  std::string error;
  ASSERT_EQ(box.open(path, 1000, &error), MboxAppender::Status::kOk) << error;
  struct stat status = {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_TRUE(fileExists(path + ".lock"));
  // A second holder waits and gives up.
  MboxAppender other;
  EXPECT_EQ(other.open(path, 100, &error), MboxAppender::Status::kLocked);
  ASSERT_TRUE(box.append("From a Sun Jan  3 08:00:00 2027\n\n", &error));
  ASSERT_TRUE(box.commit(&error));
  // 31 characters of the "From " line and two line ends.
  EXPECT_EQ(box.size(), 33);
  // The lock must be given back before the other appender can open the same path.
  box.close();
  EXPECT_FALSE(fileExists(path + ".lock"));
  ASSERT_EQ(other.open(path, 100, &error), MboxAppender::Status::kOk) << error;
  EXPECT_EQ(other.size(), 33);
  ASSERT_TRUE(other.truncate(5, &error));
  EXPECT_EQ(readFile(path), "From ");
}

// A failed creation has its own status, apart from kLocked, and fills in the error text.
TEST(MboxAppender, MailboxInMissingDirectoryCannotBeCreated) {
  TempDir dir;
  MboxAppender box;
  std::string error;
  EXPECT_EQ(box.open(dir.file("missing/mbox"), 100, &error), MboxAppender::Status::kCannotCreate);
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace tavik::testing
