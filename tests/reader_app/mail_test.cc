// The mailbox and the folders in the running reader: listing, delete and
// purge at the exits, and the save commands with their dialogs.

#include <string>
#include <vector>

#include "reader/reader_commands.h"
#include "reader/save_dialog.h"
#include "reader/users_mail.h"
#include "tests/mail/mbox_judges.h"
#include "tests/reader_app/reader_app_news.h"

namespace tavik::testing {
namespace {

// Plays scripted keystrokes into a running reader and compares the mailbox and folder files, the
// group counts and the screen with what those keys should have done. A test first sets up a news
// base and a mailbox copied from a fixture, then queues keys and callbacks on term(), and run()
// works through that queue. Checks that depend on a passing screen therefore sit inside then() or
// take a copy of the screen there, while checks after run() see the final state. Expected file
// contents are built from the same fixture, split into messages, so they can be compared byte for
// byte.
std::string fixture(const std::string& name) {
  return readFile(std::string(TAVIK_SOURCE_DIR) + "/tests/data/mail/" + name);
}

// The python.mbox fixture split into its four messages.
std::vector<std::string> fixtureMessages() {
  const std::string text = fixture("python.mbox");
  std::vector<std::string> messages;
  std::size_t at = 0;
  while (at < text.size()) {
    // The match is on the newline before "From ", and next + 1 leaves that newline with the
    // message it ends. With the newline at offset 99, the first message is bytes 0 to 99 and the
    // second starts at 100. No byte is dropped, so joining the pieces gives the fixture back,
    // which the purge test relies on.
    std::size_t next = text.find("\nFrom ", at);
    next = next == std::string::npos ? text.size() : next + 1;
    messages.push_back(text.substr(at, next - at));
    at = next;
  }
  return messages;
}

class MailTest : public ReaderNewsTest {
 protected:
  void start() {
    makeBase({{"misc.a", "a"}});
    // The body line starting with "From " is deliberate: saved to a folder it has to be quoted,
    // and the folder test looks for the added ">".
    file({post("misc.a", "Alpha", "First alpha.\nFrom the start, a line to quote.\n"),
          post("misc.a", "Re: Alpha", "Second alpha.\n")});
    // The mailbox has to be in place before startApp(), since the tests expect it to be listed
    // from the first screen.
    writeFile(mailPath("tester"), fixture("python.mbox"));
    startApp();
  }
  // Folders live beside the mailbox: the name "saved" gives spool/mail/saved.txt, and the reader
  // lists it as "Mail-saved".
  std::string mailPath(const std::string& name) { return base().root() + "spool/mail/" + name + ".txt"; }
  // Opens the mailbox (the first group) and its message of thread row.
  void openMessage(int row) {
    term().key(kKeyEnter);
    for (int i = 0; i < row; ++i) term().key(kKeyDown);
    term().key(kKeyEnter);
  }
  // Opens misc.a (after the mailbox and junk) and its first article.
  void openNews() {
    openNewsGroup();
    term().key(kKeyEnter);
  }
  void openNewsGroup() {
    term().key(kKeyDown);
    term().key(kKeyDown);
    term().key(kKeyEnter);
  }
  // Types name into the folder dialog and presses O.K.
  void saveToFolder(const std::string& name) {
    term().key(keyOf("^S"));
    term().type(name);
    // Whatever question follows, such as creating the folder or deleting the moved message, is
    // left for the caller to answer.
    term().key(kKeyEnter);
  }
};

TEST_F(MailTest, MailboxIsListedFirstWithItsCounts) {
  start();
  run();
  const int mailbox = rowWith("Mail-tester");
  ASSERT_NE(mailbox, -1) << screen();
  // The 4 is the number of messages in the fixture.
  EXPECT_NE(row(mailbox).find("   3    4 Mail-tester"), std::string::npos) << row(mailbox);
  EXPECT_LT(mailbox, rowWith("misc.a"));
}

TEST_F(MailTest, DeletedMessageIsPurgedAtExitAndTheOthersStayByteForByte) {
  start();
  openMessage(1);  // "Quoting test"
  term().key(keyOf("^D"));
  term().then([&] { EXPECT_NE(rowWith("D:Quoting test"), -1) << screen(); });
  term().key(keyOf("AltF4"));
  run();
  EXPECT_EQ(reader().exitStatus, 0);
  std::vector<std::string> messages = fixtureMessages();
  // The message at index 1 is gone, and the other three must be unchanged.
  EXPECT_EQ(readFile(mailPath("tester")), messages[0] + messages[2] + messages[3]);
  expectMboxHolds(mailPath("tester"), {messages[0], messages[2], messages[3]});
}

TEST_F(MailTest, QuickExitKeepsTheDeletedMessageHidden) {
  start();
  openMessage(1);
  term().key(keyOf("^D"));
  term().then([&] { exitQuick("Quick exit"); });
  run();
  // The first reader is stopped before the file is compared, and a new one is started to show that
  // the mark outlived the session.
  stopApp();
  EXPECT_EQ(readFile(mailPath("tester")), fixture("python.mbox"));
  startApp();
  run();
  // Against 3 and 4 before the deletion, both numbers are one lower, although the file still holds
  // all four messages.
  EXPECT_NE(row(rowWith("Mail-tester")).find("   2    3 Mail-tester"), std::string::npos) << screen();
}

// A folder name is a file name of at most eight ASCII bytes: typed
// characters beyond ASCII are refused whole, never split into bytes.
TEST_F(MailTest, FolderNameRefusesCharactersBeyondAscii) {
  start();
  openNews();
  std::string asked;
  term().key(keyOf("^S"));
  // The S is folded to lower case and the three characters beyond ASCII are dropped, leaving
  // "sved".
  term().type("Sä日ved😀");
  term().key(kKeyEnter);
  term().then([&] { asked = screen(); });
  term().key(kKeyEsc);
  run();
  EXPECT_NE(asked.find("Folder sved not found"), std::string::npos) << asked;
  // The name is remembered even though Esc declined to create the folder.
  EXPECT_STREQ(savedFolderName(), "sved");
}

TEST_F(MailTest, NewsArticleSavedToANewFolderReadAndUnread) {
  start();
  openNews();
  std::string asked;
  term().key(keyOf("^R"));
  term().key(keyOf("^S"));
  term().then([&] { EXPECT_NE(rowWith("Save article to folder"), -1) << screen(); });
  term().type("Saved");  // folded to lower case
  term().key(kKeyEnter);
  term().then([&] { asked = screen(); });
  term().key(kKeyEnter);  // "~Yes": create it
  term().then([&] {
    EXPECT_NE(asked.find("Folder saved not found"), std::string::npos) << asked;
    EXPECT_NE(asked.find("Create a new one ?"), std::string::npos) << asked;
    // A news group asks nothing more, and the dialog has closed.
    EXPECT_EQ(rowWith("Save article to folder"), -1) << screen();
    EXPECT_EQ(rowWith("from this folder"), -1) << screen();
  });
  // The second copy is saved as unread, so the folder gets one message with "Status: RO" followed
  // by one with "Status: O".
  term().key(keyOf("^U"));
  term().key(keyOf("^S"));
  term().then([&] { EXPECT_NE(rowWith("saved"), -1) << "the name is offered again\n" << screen(); });
  // The offered name is accepted as it stands, and the folder now exists, so no question about
  // creating it follows.
  term().key(kKeyEnter);
  run();
  const std::string folder = readFile(mailPath("saved"));
  const std::size_t read = folder.find("Status: RO\n");
  const std::size_t unread = folder.find("Status: O\n");
  ASSERT_NE(read, std::string::npos) << folder;
  ASSERT_NE(unread, std::string::npos) << folder;
  EXPECT_LT(read, unread);
  // Other mail programs find the two messages, quoted the mboxrd way.
  const std::vector<MboxMessage> seen = pythonMessages(mailPath("saved"));
  ASSERT_EQ(seen.size(), 2u) << folder;
  for (const MboxMessage& m : seen) {
    EXPECT_EQ(m.from.rfind("From someone@example.org ", 0), 0u) << m.from;
    EXPECT_NE(m.text.find("\n>From the start, a line to quote.\n"), std::string::npos) << m.text;
  }
  EXPECT_EQ(formailMessages(mailPath("saved")).size(), 2u);
  NewsGroup* saved = group("Mail-saved");
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->count(), 2);
  EXPECT_EQ(saved->unread(), 1);
  // Index 0 is the mailbox; the new folder comes right after it, ahead of junk.
  EXPECT_EQ(groupIndex("Mail-saved"), 1);
}

TEST_F(MailTest, MovedMessageIsDeletedOrMarkedReadAsAnswered) {
  start();
  openMessage(2);  // "Old news"
  std::string asked;
  saveToFolder("keep");
  term().key(kKeyEnter);  // create it
  term().then([&] { asked = screen(); });
  term().key(kKeyEsc);  // "~No": marked read
  term().then([&] {
    EXPECT_NE(asked.find("Delete moved article"), std::string::npos) << asked;
    EXPECT_NE(rowWith("R:Old news"), -1) << screen();
  });
  saveToFolder("keep");
  // The folder exists by now, so this Enter answers the question about deleting, not one about
  // creating.
  term().key(kKeyEnter);  // "~Yes": marked deleted
  run();
  EXPECT_NE(rowWith("D:Old news"), -1) << screen();
  EXPECT_EQ(group("Mail-keep")->count(), 2);
  // Copied with its own "From " line: first as it came, unread, then
  // with its Status line telling read.
  const std::string old = fixtureMessages()[2];
  std::string read = old;
  // "Status: O\n" is 10 bytes long, so exactly that line is swapped and the rest of the message
  // stays as it was.
  read.replace(read.find("Status: O\n"), 10, "Status: RO\n");
  const std::string folder = readFile(mailPath("keep"));
  EXPECT_EQ(folder, old + read);
  expectMboxHolds(mailPath("keep"), storedMessages(folder));
}

TEST_F(MailTest, FolderMistakesAreReportedAndTheDialogStays) {
  struct Case {
    const char* name;
    const char* message;
  };
  // The first two names are refused for their form. The third is well formed but names the mailbox
  // the message is already in.
  for (const Case& c : {Case{"a.b", "Invalid folder name"}, Case{"../x", "Invalid folder name"},
                        Case{"tester", "Cannot copy article"}}) {
    SCOPED_TRACE(c.name);
    start();
    openMessage(0);
    std::string shown;
    saveToFolder(c.name);
    // The report is copied before the next Enter dismisses it; the check after run() then finds
    // the dialog still open.
    term().then([&] { shown = screen(); });
    term().key(kKeyEnter);
    run();
    EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
    EXPECT_NE(rowWith("Save article to folder"), -1) << screen();
    // Each case calls start() again, so the reader of this one has to be stopped first.
    stopApp();
  }
}

TEST_F(MailTest, ThreadAppendedToAFileLeavesItsMarks) {
  start();
  const std::string path = base().root() + "thread.txt";
  openNewsGroup();  // thread Alpha selected
  term().then([&] { saveThread("Append"); });
  term().type(path);
  term().key(kKeyEnter);
  run();
  const std::string text = readFile(path);
  const std::size_t first = text.find("First alpha.\n");
  const std::size_t second = text.find("Second alpha.\n\n");
  EXPECT_NE(first, std::string::npos) << text;
  EXPECT_NE(second, std::string::npos) << text;
  EXPECT_LT(first, second);
  EXPECT_EQ(text.find("@@@@END"), std::string::npos) << text;
  EXPECT_EQ(text.find('\r'), std::string::npos) << "LF text";
  // Appending a thread leaves both articles unread, unlike appending a single article, which marks
  // it read.
  EXPECT_EQ(threads()->at(0)->unread(), 2);
}

TEST_F(MailTest, ArticleAppendedTwiceGivesTwoCopiesAndIsMarkedRead) {
  start();
  const std::string path = base().root() + "article.txt";
  openNews();
  term().key(keyOf("^A"));
  term().type(path);
  term().key(kKeyEnter);
  // Marking the article unread again makes the final "R:Alpha" the work of the second append.
  term().key(keyOf("^U"));
  term().key(keyOf("^A"));
  term().key(kKeyEnter);
  run();
  const std::string text = readFile(path);
  const std::size_t first = text.find("Subject: Alpha");
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_NE(text.find("Subject: Alpha", first + 1), std::string::npos) << text;
  EXPECT_NE(text.find("a line to quote.\n\n"), std::string::npos) << text;
  EXPECT_EQ(text.find('\r'), std::string::npos) << "LF text";
  EXPECT_NE(rowWith("R:Alpha"), -1) << screen();
}

TEST_F(MailTest, IndexOfAnotherMailboxIsReportedOnceAndRebuilt) {
  start();
  run();
  stopApp();
  // Swapped while no reader runs, so the index left by the first session describes a different
  // file.
  writeFile(mailPath("tester"), fixture("formail.mbox"));
  std::string shown;
  // Queued before startApp(), so the snapshot and the Enter that dismisses the report are ready
  // when the restarted reader shows it.
  term().then([&] { shown = screen(); });
  term().key(kKeyEnter);
  startApp();
  run();
  EXPECT_NE(shown.find("Mail index file corrupt"), std::string::npos) << shown;
  EXPECT_EQ(rowWith("Mail index file corrupt"), -1) << screen();
  EXPECT_NE(row(rowWith("Mail-tester")).find("   3    3 Mail-tester"), std::string::npos) << screen();
}

TEST_F(MailTest, NextUnreadStartsWithTheMailboxsFirstUnreadMessage) {
  start();
  term().key(keyOf("Tab"));
  term().key(keyOf("Tab"));
  run();
  // "Lunch on Friday" came read ("Status: RO").
  EXPECT_EQ(openGroupName(), "Mail-tester");
  // This is the message on row 1 of the thread list, so the one on row 0 was passed over.
  EXPECT_EQ(shownSubject(), "Quoting test");
}

}  // namespace
}  // namespace tavik::testing
