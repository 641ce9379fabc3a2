// The mailbox side of the mail fetch, with a fake server: an append mark
// left by a stopped run is settled in each of its three states, a mailbox
// that the reader is rewriting or that is full takes nothing, and two
// fetches never run at once.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <map>

#include "mail/append_mark.h"
#include "link/link_log.h"
#include "link/mail_config.h"
#include "link/mail_fetcher.h"
#include "mail/mail_marks.h"
#include "mail/mbox_delivery.h"
#include "tests/link/fake_mail_server.h"
#include "tests/link/link_site.h"
#include "tests/link/mail_site.h"
#include "tests/support/temp_dir.h"
#include "tests/support/line_ends.h"

namespace tavik::testing {
namespace {

// An IMAP folder (UIDVALIDITY 7) holding testMessage(1) as UID 1.
FakeMailServer::Script oneMessage() {
  return [](const std::string& command, const FakeMailServer::Send& send) {
    std::string tag = imapTag(command);
    // Needs a space after the tag: for a bare word the start would lie past the end and substr
    // would throw.
    std::string verb = command.substr(tag.size() + 1);
    if (verb == "CAPABILITY") return send("* CAPABILITY IMAP4rev1 AUTH=PLAIN\r\n" + tag + " OK\r\n");
    if (verb.rfind("AUTHENTICATE", 0) == 0) return send(tag + " OK\r\n");
    if (verb.rfind("EXAMINE", 0) == 0) return send("* OK [UIDVALIDITY 7] ok\r\n" + tag + " OK\r\n");
    if (verb == "UID FETCH 1:* (UID)") return send("* 1 FETCH (UID 1 RFC822.SIZE 200)\r\n" + tag + " OK\r\n");
    if (verb.find("BODY.PEEK[]") != std::string::npos) {
      // The literal's count must be of the bytes on the wire, so the message gets its CR LF ends
      // before it is measured.
      std::string wire = crlf(testMessage(1));
      return send("* 1 FETCH (UID 1 BODY[] {" + std::to_string(wire.size()) + "}\r\n" + wire + ")\r\n" + tag +
                  " OK\r\n");
    }
    // The send runs first, then "&& false" turns its result into the order to hang up.
    if (verb == "LOGOUT") return send(tag + " OK\r\n") && false;
    return send(tag + " BAD\r\n");
  };
}

// Config, log and mailbox share one directory, so a test can lay out what a stopped run left
// behind, start a fetch over it, and look at the files afterwards.
class MailDelivery : public ::testing::Test {
 protected:
  MailConfig config(int port) const {
    MailConfig c;
    c.server = "127.0.0.1";
    c.port = port;
    c.tls = MailTls::kNone;
    c.authFile = writeNetrc(dir_.file("netrc"), "127.0.0.1", "alice", "secret");
    c.mailbox = dir_.file("mbox");
    c.baseDir = dir_.path();
    // A file of this name stands for a reader at work on the mailbox; a test makes it when it
    // wants the fetch refused.
    c.rewriteMarks = {dir_.file("alice.put")};
    c.lockMilliseconds = 200;
    return c;
  }
  bool fetch(const MailConfig& c) {
    // The log object is gone by the time fetch returns, so log() reads a file that nobody is
    // writing.
    LinkLog log(dir_.file("tavlink.log"));
    return MailFetcher(c, log, false).run();
  }
  std::string log() const { return fileExists(dir_.file("tavlink.log")) ? readFile(dir_.file("tavlink.log")) : ""; }
  std::string mbox() const { return fileExists(dir_.file("mbox")) ? readFile(dir_.file("mbox")) : ""; }

  // The mark of an append of bytes at offset, for UID 1.
  void leaveMark(int64_t offset, const std::string& bytes) const {
    // The mark describes the append as it was meant to be: full length and hash, even where a test
    // puts just half the bytes in the mailbox. Server, folder, UIDVALIDITY 7 and UID 1 match what
    // config() and oneMessage() give, so the fetch can tie the mark to the message on offer.
    AppendMark mark;
    mark.mailbox = dir_.file("mbox");
    mark.offset = offset;
    mark.length = static_cast<int64_t>(bytes.size());
    AppendHash hash;
    hash.add(bytes);
    mark.hash = hash.value();
    mark.server = "127.0.0.1";
    mark.folder = "INBOX";
    mark.uidValidity = 7;
    mark.messages = {{"1", "<m1@example.org>"}};
    std::string error;
    // A failed ASSERT leaves just this helper; the calling test goes on, with its failure
    // recorded.
    ASSERT_TRUE(writeAppendMark(dir_.file("tavlink.append"), mark, &error)) << error;
  }

  TempDir dir_;
};

const std::string kEarlier = formatForMbox("From: old@example.org\n\nAn earlier message.\n", 0);

// The bytes at the mark's offset have its length and hash, so the run has to count UID 1 as
// delivered: the mailbox stays as it is, the mark goes, and no body is asked for.
TEST_F(MailDelivery, WholeAppendIsConfirmedAndNotFetchedAgain) {
  std::string appended = formatForMbox(testMessage(1), std::time(nullptr));
  writeFile(dir_.file("mbox"), kEarlier + appended);
  leaveMark(static_cast<int64_t>(kEarlier.size()), appended);
  FakeMailServer server("* OK fake\r\n", oneMessage());
  EXPECT_TRUE(fetch(config(server.port()))) << log();
  EXPECT_EQ(mbox(), kEarlier + appended);
  EXPECT_FALSE(fileExists(dir_.file("tavlink.append")));
  for (const std::string& command : server.commands()) EXPECT_EQ(command.find("BODY.PEEK[]"), std::string::npos);
}

// The mailbox ends inside the marked range. If the append were 300 bytes, the mark would say 300
// and the file would stop 150 past the offset. The half must go before the message is fetched
// anew, hence two messages at the end and not a torn one between them.
TEST_F(MailDelivery, AppendCutShortIsCutBackAndFetchedAgain) {
  std::string appended = formatForMbox(testMessage(1), std::time(nullptr));
  writeFile(dir_.file("mbox"), kEarlier + appended.substr(0, appended.size() / 2));
  leaveMark(static_cast<int64_t>(kEarlier.size()), appended);
  FakeMailServer server("* OK fake\r\n", oneMessage());
  EXPECT_TRUE(fetch(config(server.port()))) << log();
  std::vector<std::string> messages = mboxMessages(mbox());
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1], asStored(testMessage(1)));
  EXPECT_NE(log().find("cut back"), std::string::npos) << log();
}

TEST_F(MailDelivery, TornCopyWithMailAfterItIsLeftAndNamed) {
  std::string appended = formatForMbox(testMessage(1), std::time(nullptr));
  std::string torn = appended.substr(0, appended.size() / 2);
  // The later message is longer than the whole append, so the file reaches past the end of the
  // marked range. With an append of 300 bytes, 150 torn ones are followed by more than 300 others:
  // the length alone looks right, and the content has to show that the copy is torn. Cutting back
  // here would destroy the later mail.
  std::string later = formatForMbox("From: later@example.org\n\n" + std::string(appended.size(), 'z') + "\n", 0);
  writeFile(dir_.file("mbox"), kEarlier + torn + later);
  leaveMark(static_cast<int64_t>(kEarlier.size()), appended);
  FakeMailServer server("* OK fake\r\n", oneMessage());
  EXPECT_TRUE(fetch(config(server.port()))) << log();
  std::string now = mbox();
  // Just the old part is compared byte for byte, as the fresh copy of the message is added behind
  // it.
  EXPECT_EQ(now.substr(0, kEarlier.size() + torn.size() + later.size()), kEarlier + torn + later);
  EXPECT_EQ(mboxMessages(now).back(), asStored(testMessage(1)));
  EXPECT_NE(log().find("torn copy"), std::string::npos) << log();
  EXPECT_NE(log().find("offset " + std::to_string(kEarlier.size())), std::string::npos) << log();
}

TEST_F(MailDelivery, NothingIsAppendedWhileTheReaderRewritesTheMailbox) {
  writeFile(dir_.file("mbox"), kEarlier);
  writeFile(dir_.file("alice.put"), "1 1 -\n");
  FakeMailServer server("* OK fake\r\n", oneMessage());
  EXPECT_FALSE(fetch(config(server.port())));
  EXPECT_EQ(mbox(), kEarlier);
  EXPECT_NE(log().find("is being rewritten"), std::string::npos) << log();
}

TEST_F(MailDelivery, FullMailboxTakesNothing) {
  writeFile(dir_.file("mbox"), "");
  // The file is stretched to 2147483547 bytes without writing them. That leaves 100 bytes up to
  // the limit, while the listing announces a message of 200.
  ASSERT_EQ(truncate(dir_.file("mbox").c_str(), 2147483647LL - 100), 0);
  FakeMailServer server("* OK fake\r\n", oneMessage());
  EXPECT_FALSE(fetch(config(server.port())));
  struct stat status = {};
  ASSERT_EQ(stat(dir_.file("mbox").c_str(), &status), 0);
  EXPECT_EQ(status.st_size, 2147483647LL - 100);
  EXPECT_NE(log().find("Mailbox " + dir_.file("mbox") + " is full (2 GB) - nothing fetched"), std::string::npos)
      << log();
  // A mark left here would make the next run look for an append that was not begun.
  EXPECT_FALSE(fileExists(dir_.file("tavlink.append")));
}

TEST_F(MailDelivery, FullDiskWhileReceivingDeliversNothing) {
  writeFile(dir_.file("mbox"), kEarlier);
  // Writes to /dev/full fail with "No space left on device", so the link makes the receiving file
  // fail without filling a real disk. The error has to come before the mailbox is touched.
  ASSERT_EQ(symlink("/dev/full", dir_.file("tavlink.mailin").c_str()), 0);
  FakeMailServer server("* OK fake\r\n", oneMessage());
  EXPECT_FALSE(fetch(config(server.port())));
  EXPECT_EQ(mbox(), kEarlier);
  EXPECT_NE(log().find("tavlink.mailin: No space left on device"), std::string::npos) << log();
  EXPECT_FALSE(fileExists(dir_.file("tavlink.append")));
}

TEST_F(MailDelivery, OneFetchAtATime) {
  int held = open(dir_.file("tavlink.maillock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  FakeMailServer server("* OK fake\r\n", oneMessage());
  // The lock is one of another open file, as another process's would be.
  pid_t child = fork();
  // The child leaves by _exit, so it runs no destructors: they would remove the directory the
  // parent still uses and join a server thread that fork did not copy. Its fetch must also give up
  // before it connects, since the server takes one connection and the parent's fetch below needs
  // it.
  if (child == 0) _exit(fetch(config(server.port())) ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(log().find("Another tavlink is fetching mail"), std::string::npos) << log();
  // The child inherited this descriptor, and a flock lasts until the last copy is closed. As the
  // child has been waited for, this close frees the lock.
  close(held);
  EXPECT_TRUE(fetch(config(server.port()))) << log();
}

TEST(MailMarksFile, KeepsOddNamesAndReadsEitherLineEnd) {
  TempDir dir;
  std::string path = dir.file("tavlink.mailmarks");
  std::string error;
  {
    MailMarks marks(path);
    // Spaces separate the fields of a line, so a space in a name is written as %20 and the percent
    // sign itself as %25, or the name would not read back.
    FolderMarks& folder = marks.folder("mail.example.org", "Sent Items 100%");
    folder.uidValidity = 4294967295u;
    folder.delivered["7"] = "<a b@x>";
    // An empty value is stored as "-", so the real "-" of the next entry needs another form in the
    // file. Both must come back as they were.
    folder.delivered["8"] = "";
    folder.delivered["9"] = "-";
    marks.folder("pop.example.org", "").delivered["UIDL-\x01%"] = "<c@x>";
    ASSERT_TRUE(marks.save(&error)) << error;
  }
  std::string text = readFile(path);
  EXPECT_NE(text.find("folder mail.example.org Sent%20Items%20100%25 4294967295\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("+ 8 -\r\n"), std::string::npos) << text;
  // The saved text has CR LF ends; the second round loads the same marks with bare LF.
  for (const std::string& stored : {text, lfOnly(text)}) {
    writeFile(path, stored);
    MailMarks marks(path);
    ASSERT_TRUE(marks.load(&error)) << error;
    FolderMarks& folder = marks.folder("mail.example.org", "Sent Items 100%");
    EXPECT_EQ(folder.uidValidity, 4294967295u);
    EXPECT_EQ(folder.delivered, (std::map<std::string, std::string>{{"7", "<a b@x>"}, {"8", ""}, {"9", "-"}}));
    EXPECT_EQ(marks.folder("pop.example.org", "").delivered.at("UIDL-\x01%"), "<c@x>");
  }
}

TEST(AppendHash, AnySplitGivesOneValueAndEveryByteCounts) {
  std::string bytes;
  // With i * 7 alone the bytes would repeat every 256; adding i / 13 shifts the pattern as it
  // goes, so swapped or dropped blocks show.
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i * 7 + i / 13);
  AppendHash whole;
  whole.add(bytes);
  // The steps lie below, at and above 8 bytes, and 999 leaves a last piece of one byte, so pieces
  // that begin and end at uneven places are covered.
  for (std::size_t step : {1u, 3u, 7u, 8u, 9u, 64u, 999u}) {
    AppendHash pieces;
    for (std::size_t at = 0; at < bytes.size(); at += step) pieces.add(std::string_view(bytes).substr(at, step));
    EXPECT_EQ(pieces.value(), whole.value()) << step;
  }
  std::string changed = bytes;
  // One flipped bit in the middle must be enough to change the value.
  changed[500] ^= 1;
  AppendHash other;
  other.add(changed);
  EXPECT_NE(other.value(), whole.value());
  // A shorter run of the same bytes, zeros at the end included, differs.
  AppendHash zeros;
  zeros.add(std::string(16, '\0'));
  AppendHash fewerZeros;
  fewerZeros.add(std::string(15, '\0'));
  EXPECT_NE(zeros.value(), fewerZeros.value());
}

}  // namespace
}  // namespace tavik::testing
