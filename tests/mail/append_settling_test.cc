// The reader's side of tavlink's append mark: whoever next holds the
// mailbox settles it before anything else, and nothing past its offset is
// taken while it stands.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mail/append_mark.h"
#include "mail/append_settling.h"
#include "mail/mail_events.h"
#include "mail/mail_file.h"
#include "mail/mail_index.h"
#include "mail/mail_marks.h"
#include "platform/file.h"
#include "tests/support/temp_dir.h"

namespace tavik::testing {
namespace {

// One mbox entry, 84 bytes long for a single-digit n. The Message-ID for 3 is the one appending()
// puts in its mark.
std::string message(int n) {
  return "From a@x Sun Jan  3 08:00:00 2027\nFrom: a@x\nSubject: m" + std::to_string(n) + "\nMessage-ID: <m" +
         std::to_string(n) + "@x>\n\nbody " + std::to_string(n) + "\n\n";
}

// Plays both sides in one directory: appending() leaves the mailbox and mark as an interrupted
// tavlink would, then load() or settleTavlinkAppend() acts as the reader that finds them.
class AppendSettlingTest : public ::testing::Test {
 protected:
  std::string box() const { return dir_.file("box.txt"); }
  MailFile file() const {
    MailFile mail(box(), dir_.file("box"), MailBoundary("From "), true);
    mail.setTavlinkDirectory(dir_.path());
    return mail;
  }
  // tavlink was appending `appended` (of which the file holds `kept` bytes).
  void appending(const std::string& before, const std::string& appended, std::size_t kept) {
    writeFile(box(), before + appended.substr(0, kept));
    AppendMark mark;
    mark.mailbox = box();
    mark.offset = static_cast<int64_t>(before.size());
    // Length and hash describe the whole append, not the kept part; that difference is what tells
    // a cut append from a finished one.
    mark.length = static_cast<int64_t>(appended.size());
    AppendHash hash;
    hash.add(appended);
    mark.hash = hash.value();
    mark.server = "imap.example";
    mark.folder = "INBOX";
    mark.uidValidity = 7;
    mark.messages = {{"3", "<m3@x>"}};
    std::string error;
    ASSERT_TRUE(writeAppendMark(dir_.file("tavlink.append"), mark, &error)) << error;
  }
  MailIndexLoad load() {
    std::unique_ptr<File> mail = File::open(box(), "rb");
    SilentMailEvents events;
    return loadMailIndex(*mail, file(), "box", 1000, events);
  }
  TempDir dir_;
};

TEST_F(AppendSettlingTest, AWholeAppendIsConfirmedAndItsMessagesMarkedDelivered) {
  appending(message(1) + message(2), message(3), message(3).size());
  // Two messages from before and the appended one, which is listed only because the mark was
  // settled first.
  EXPECT_EQ(load().flags.size(), 3u);
  EXPECT_FALSE(fileExists(dir_.file("tavlink.append")));
  MailMarks marks(dir_.file("tavlink.mailmarks"));
  std::string error;
  ASSERT_TRUE(marks.load(&error)) << error;
  EXPECT_EQ(marks.folder("imap.example", "INBOX").delivered.count("3"), 1u);
}

TEST_F(AppendSettlingTest, AnAppendCutShortIsCutBack) {
  // The mark says offset 168 and length 84, but the file ends at 188, so it is cut back to 168.
  appending(message(1) + message(2), message(3), 20);
  EXPECT_EQ(load().flags.size(), 2u);
  EXPECT_EQ(readFile(box()), message(1) + message(2));
  EXPECT_FALSE(fileExists(dir_.file("tavlink.append")));
}

TEST_F(AppendSettlingTest, AMarkThatCannotBeReadKeepsEverythingPastItUnlisted) {
  appending(message(1), message(2), message(2).size());
  writeFile(dir_.file("tavlink.append"), "not a mark\n");
  // Without a readable mark there is no offset to trust, so even message 1, which was there
  // before, is not listed.
  EXPECT_EQ(load().flags.size(), 0u);
  SilentMailEvents events;
  EXPECT_FALSE(settleTavlinkAppend(file(), events)) << "the mailbox must not be rewritten meanwhile";
}

TEST_F(AppendSettlingTest, ATornCopyWithOtherMailAfterItIsLeftAsItIs) {
  const std::string torn = message(2).substr(0, 30);
  appending(message(1), message(2), torn.size());
  // The file is now 84 + 30 + 84 = 198 bytes, long enough for the 84 the mark expects from offset
  // 84, but 54 of those belong to message 4 and the hash cannot match. Cutting back to 84 would
  // destroy message 4, so the text stays and only the mark goes.
  writeFile(box(), message(1) + torn + message(4));
  SilentMailEvents events;
  EXPECT_TRUE(settleTavlinkAppend(file(), events));
  EXPECT_EQ(readFile(box()), message(1) + torn + message(4));
  EXPECT_FALSE(fileExists(dir_.file("tavlink.append")));
}

}  // namespace
}  // namespace tavik::testing
