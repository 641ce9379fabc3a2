/*
 * Checks mail kept in mbox files that the reader shows as groups, each with a .cdx index of
 * offsets, lengths and marks. A test usually writes a mailbox, calls loadGroups to index it, sets
 * marks, calls writeReadList, ends the reader with stopReader, and compares the bytes or loads
 * again. writeReadList(true) is the normal exit, which carries the marks into the mail file and
 * drops deleted messages; writeReadList(false) saves the index alone. Further tests make file
 * operations fail one after another, deliver mail from a second process, append articles and load
 * files in an older form.
 */
#include "reader/users_mail.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/settings.h"
#include "platform/fault_injection.h"
#include "platform/file.h"
#include "reader/article_text.h"
#include "reader/group_list.h"
#include "reader/progress.h"
#include "reader/thread_list.h"
#include "tests/mail/mbox_judges.h"
#include "tests/reader/reader_fixture.h"

namespace tavik::testing {
namespace {

// The path starts at the source tree given by the build, so the tests don't depend on the
// directory they run in.
std::string fixture(const std::string& name) {
  return readFile(std::string(TAVIK_SOURCE_DIR) + "/tests/data/mail/" + name);
}

// Each piece keeps its "From " line and the blank line that ends it. The pieces therefore join up
// to the original bytes, and the tests build their expected files by adding them together.
std::vector<std::string> messagesOf(const std::string& text) { return storedMessages(text); }

// Reads an index as it stands on disk, independent of the reader's state. A file that can't be
// opened gives an empty list, and reading ends at the first record that isn't complete. The hashes
// are read to get past them and are not returned.
std::vector<IndexEntry> recordsOf(const std::string& path) {
  std::vector<IndexEntry> records;
  std::unique_ptr<File> file = File::open(path, "rb");
  IndexEntry entry;
  HashString hash;
  while (file != nullptr && entry.read(*file, &hash)) records.push_back(entry);
  return records;
}

// The reader under test belongs to the user "tester", whose mailbox is spool/mail/tester.txt and
// appears as Mail-tester; any other name.txt beside it is a folder Mail-name. mailbox() and
// group() search the current group list on each call. Pointers they gave out must not be used
// after stopReader or another loadGroups.
class UsersMailTest : public ReaderFixture {
 protected:
  void SetUp() override { makeBase({{"misc.test", "misctest"}}); }
  void TearDown() override {
    // The switch is static and would outlive the test, so it is set back here for the tests that
    // follow.
    MyMail::forceInPlaceRewrite(false);
    ReaderFixture::TearDown();
  }

  std::string mailDir() { return base().root() + "spool/mail/"; }
  std::string mailboxPath() { return mailDir() + "tester.txt"; }
  std::string mailboxText() { return readFile(mailboxPath()); }
  UsersMail* group(const std::string& name) {
    // The result is null both for a name that isn't listed and for a group that isn't mail.
    return dynamic_cast<UsersMail*>(state().groupList()->find(name));
  }
  UsersMail& mailbox() {
    UsersMail* mail = group("Mail-tester");
    EXPECT_NE(mail, nullptr);
    return *mail;
  }
  // A run of the reader that marks the message with this subject deleted
  // (when it is there) and leaves with the purge; the read list's alert.
  std::string deleteAndPurge(const std::string& subject) {
    // One whole session: load, mark, close the threads, write, end. Nothing is marked when the
    // subject isn't there, so the call can be repeated after a run that may or may not have
    // deleted the message.
    loadGroups();
    ThreadList& threads = openGroup("Mail-tester");
    for (int i = 0; i < threads.count(); ++i) {
      if (threads.at(i)->subject() == subject) threads.at(i)->setBits(kDeletedFlag);
    }
    state().closeThreadList();
    // The alert is taken before stopReader, which ends the state that produces it. An empty alert
    // means success.
    std::string alert = state().groupList()->writeReadList(true);
    stopReader();
    return alert;
  }
};

TEST_F(UsersMailTest, MailboxAndFoldersComeFirstWithTheirCounts) {
  writeFile(mailboxPath(), fixture("python.mbox"));
  writeFile(mailDir() + "work.txt", fixture("formail.mbox"));
  // Names a folder cannot have are left out of the list.
  writeFile(mailDir() + "two.dots.txt", fixture("formail.mbox"));
  writeFile(mailDir() + "overlongname.txt", fixture("formail.mbox"));
  loadGroups();
  GroupList& groups = *state().groupList();
  // The four are the mailbox, the folder "work", junk and misc.test.
  ASSERT_EQ(groups.count(), 4);
  EXPECT_EQ(groups.at(0)->name(), "Mail-tester");
  EXPECT_EQ(groups.at(1)->name(), "Mail-work");
  EXPECT_EQ(groups.at(2)->name(), "junk");
  // "Status: RO" is read; "O" (seen, not read) and no status are unread.
  EXPECT_EQ(groups.at(0)->count(), 4);
  EXPECT_EQ(groups.at(0)->unread(), 3);
  EXPECT_EQ(groups.at(1)->count(), 3);
  EXPECT_EQ(groups.at(1)->unread(), 3);

  const std::string text = mailboxText();
  std::vector<IndexEntry> records = recordsOf(mailDir() + "tester.cdx");
  ASSERT_EQ(records.size(), 4u);
  std::vector<std::string> messages = messagesOf(text);
  for (std::size_t i = 0; i < records.size(); ++i) {
    // A record covers its message exactly, "From " line included, so cutting the file by offset
    // and length must give the same pieces as the split.
    EXPECT_EQ(text.substr(records[i].offset, records[i].length), messages[i]) << i;
    // The first message alone has "Status: RO", and its read mark is already in the index after
    // the first load.
    EXPECT_EQ(records[i].status, i == 0 ? 1 : 0) << i;
  }
}

TEST_F(UsersMailTest, MailMessagesReadAsArticlesOfADeletableGroup) {
  writeFile(mailboxPath(), fixture("python.mbox"));
  loadGroups();
  ThreadList& threads = openGroup("Mail-tester");
  EXPECT_EQ(state().deletableGroup(), &mailbox());
  ASSERT_EQ(threads.count(), 4);
  EXPECT_EQ(threads.at(1)->subject(), "Quoting test");
  // The second message has a quoted ">From " line in its body. The line must neither split the
  // message nor be lost, and it is shown with its ">".
  std::unique_ptr<ArticleText> quoted = state().openArticle(*threads.at(1), 0, noProgress());
  std::string lines;
  for (int i = 0; i < quoted->lineCount(); ++i) lines += std::string(quoted->lineText(i)) + "\n";
  EXPECT_NE(lines.find(">From here on, it is body text."), std::string::npos) << lines;
  EXPECT_NE(lines.find("End."), std::string::npos) << lines;
  quoted.reset();
  std::unique_ptr<ArticleText> multipart = state().openArticle(*threads.at(3), 0, noProgress());
  EXPECT_STREQ(multipart->subject(), "Report attached");
  // Shown decoded: the text part, and the other part listed on its line.
  std::string shown;
  for (int i = 0; i < multipart->lineCount(); ++i) shown += std::string(multipart->lineText(i)) + "\n";
  EXPECT_NE(shown.find("The report is attached.\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("[Part 1: text/csv, "), std::string::npos) << shown;
  // The article is released before loadGroups, which replaces the state it was opened from.
  multipart.reset();
  // Opening a news group afterwards ends the delete marks.
  file({article("News")});
  loadGroups();
  openGroup("misc.test");
  EXPECT_EQ(state().deletableGroup(), nullptr);
}

TEST_F(UsersMailTest, GrownMailboxTakesOnlyTheNewMessagesAndKeepsTheMarks) {
  writeFile(mailboxPath(), fixture("python.mbox"));
  loadGroups();
  // Both marks go against the Status lines in the file: message 1 is "RO" there and message 3 is
  // "O". When they come back after the reload, they can have come from the index alone, since the
  // quick exit leaves the mailbox as it was.
  mailbox().clearBits(1, kReadFlag);
  mailbox().setBits(3, kReadFlag);
  EXPECT_EQ(state().groupList()->writeReadList(false), "");
  const std::vector<IndexEntry> before = recordsOf(mailDir() + "tester.cdx");
  stopReader();

  writeFile(mailboxPath(), fixture("python_grown.mbox"));
  loadGroups();
  UsersMail& mail = mailbox();
  ASSERT_EQ(mail.count(), 5);
  EXPECT_TRUE(mail.modified());
  EXPECT_EQ(mail.flags(1), 0);
  EXPECT_EQ(mail.flags(3), kReadFlag);
  EXPECT_EQ(mail.flags(5), 0);
  const std::vector<IndexEntry> after = recordsOf(mailDir() + "tester.cdx");
  ASSERT_EQ(after.size(), 5u);
  // The first four records must stay where they were; the new message is added behind them, and
  // its record begins at its own "From " line.
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i].offset, before[i].offset);
  EXPECT_EQ(mailboxText().compare(after[4].offset, 5, "From "), 0);
}

TEST_F(UsersMailTest, HalfDeliveredMessageIsTakenAtTheNextLoad) {
  // The delivery stops once inside the header and once in the middle of a body line. Either way
  // the mailbox is cut off at a point where more text is still to come.
  const char* const tails[] = {
      "From eve@example.net Mon Mar  4 10:00:00 2024\nSubject: Half\n",
      "From eve@example.net Mon Mar  4 10:00:00 2024\nSubject: Half\n\nno line end yet",
  };
  for (const char* tail : tails) {
    SCOPED_TRACE(tail);
    writeFile(mailboxPath(), fixture("python.mbox") + tail);
    ::unlink((mailDir() + "tester.cdx").c_str());
    loadGroups();
    // The unfinished message is left out rather than indexed with a length that would soon be
    // wrong. Once the rest has arrived, the next load takes it as the fifth.
    EXPECT_EQ(mailbox().count(), 4);
    stopReader();
    writeFile(mailboxPath(), fixture("python.mbox") + tail + "\n\nrest.\n");
    loadGroups();
    EXPECT_EQ(mailbox().count(), 5);
    stopReader();
  }
}

TEST_F(UsersMailTest, IndexThatDoesNotFitTheFileIsRebuilt) {
  struct Case {
    const char* name;
    std::string replacement;
    int messages;
  };
  const std::string grown = fixture("python_grown.mbox");
  // Both replacements meet an index made for five messages. The first is cut before the third
  // message, so later records point past the end. The second holds a three-message file twice,
  // which gives 6, and the old offsets no longer fall on message starts.
  const Case cases[] = {
      {"shortened", grown.substr(0, grown.find("From dave")), 2},
      {"rewritten by another tool", fixture("formail.mbox") + fixture("formail.mbox"), 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(mailboxPath(), grown);
    loadGroups();
    ASSERT_EQ(mailbox().count(), 5);
    stopReader();
    writeFile(mailboxPath(), c.replacement);
    loadGroups();
    EXPECT_EQ(mailbox().count(), c.messages);
    // The count alone could be right by chance, so each new record is also checked to begin at a
    // "From " line of the replacement.
    for (const IndexEntry& record : recordsOf(mailDir() + "tester.cdx")) {
      EXPECT_EQ(c.replacement.compare(record.offset, 5, "From "), 0);
    }
    stopReader();
  }
}

TEST_F(UsersMailTest, EmptyFolderHasNoMessagesAndNoIndex) {
  writeFile(mailDir() + "empty.txt", "");
  // The index left from earlier holds nothing but filler. An empty folder has nothing to index, so
  // these bytes must not be taken for records, and the load removes the file.
  writeFile(mailDir() + "empty.cdx", std::string(24, 'x'));
  loadGroups();
  UsersMail* empty = group("Mail-empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->count(), 0);
  EXPECT_FALSE(fileExists(mailDir() + "empty.cdx"));
}

TEST_F(UsersMailTest, ExitPurgesTheDeletedMessageAndKeepsTheOthersByteForByte) {
  const std::string original = fixture("python.mbox");
  writeFile(mailboxPath(), original);
  loadGroups();
  // Message numbers start at 1 while the vectors start at 0: message 2 is messages[1], message 3
  // is messages[2].
  mailbox().setBits(2, kDeletedFlag);
  mailbox().setBits(3, kReadFlag);
  EXPECT_EQ(state().groupList()->writeReadList(true), "");
  stopReader();

  // Only the message whose read mark changed gets a new Status line.
  std::vector<std::string> messages = messagesOf(original);
  std::string read = messages[2];
  // "Status: O\n" is 10 characters long. The whole line is replaced, and the new one is a byte
  // longer, so what follows it in the file moves.
  read.replace(read.find("Status: O\n"), 10, "Status: RO\n");
  EXPECT_EQ(mailboxText(), messages[0] + read + messages[3]);
  expectMboxHolds(mailboxPath(), {messages[0], read, messages[3]});
  loadGroups();
  UsersMail& mail = mailbox();
  // The messages left are numbered anew: the old 1, 3 and 4 are now 1, 2 and 3. The file already
  // carries their marks, so no further rewrite is due.
  ASSERT_EQ(mail.count(), 3);
  EXPECT_EQ(mail.flags(1), kReadFlag);
  EXPECT_EQ(mail.flags(2), kReadFlag);
  EXPECT_EQ(mail.flags(3), 0);
  EXPECT_FALSE(mail.needsRewrite());
}

TEST_F(UsersMailTest, ReadMarksReachTheFileAtExitProgramAndComeBackFromIt) {
  const std::string original = fixture("python.mbox");
  const std::vector<std::string> messages = messagesOf(original);
  const std::string path = mailDir() + "box.txt";
  writeFile(path, original);
  loadGroups();
  // The fourth message has no Status line, so its mark can't be changed within a line; one has to
  // be inserted.
  group("Mail-box")->setBits(4, kReadFlag);
  // "Quick exit" writes the index only.
  EXPECT_EQ(state().groupList()->writeReadList(false), "");
  stopReader();
  EXPECT_EQ(readFile(path), original);

  struct stat before = {};
  ::stat(path.c_str(), &before);
  // The next "Exit program" writes it: only the last message changes.
  loadGroups();
  EXPECT_EQ(group("Mail-box")->flags(4), kReadFlag);
  EXPECT_EQ(state().groupList()->writeReadList(true), "");
  stopReader();
  std::string fourth = messages[3];
  // The first empty line ends the header. One past its first line end is the start of that empty
  // line, so the new Status line becomes the last header line.
  fourth.insert(fourth.find("\n\n") + 1, "Status: RO\n");
  EXPECT_EQ(readFile(path), messages[0] + messages[1] + messages[2] + fourth);

  loadGroups();
  UsersMail* box = group("Mail-box");
  box->setBits(3, kReadFlag);
  EXPECT_EQ(state().groupList()->writeReadList(true), "");
  stopReader();
  // The rewrite began at the first message whose mark changed, in place.
  std::string third = messages[2];
  third.replace(third.find("Status: O\n"), 10, "Status: RO\n");
  EXPECT_EQ(readFile(path), messages[0] + messages[1] + third + fourth);
  expectMboxHolds(path, {messages[0], messages[1], third, fourth});
  struct stat after = {};
  ::stat(path.c_str(), &after);
  // The same inode shows that the file was written over and not replaced by a renamed copy. The
  // box.put file that marks a copy-back in progress must be gone once it is done.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_FALSE(fileExists(mailDir() + "box.put"));

  // Deleted marks live in the index only; read marks come back from the
  // Status lines when it is rebuilt.
  loadGroups();
  group("Mail-box")->setBits(2, kDeletedFlag);
  EXPECT_EQ(state().groupList()->writeReadList(false), "");
  stopReader();
  // Message 2 is the record at index 1. The status is masked because other marks may stand beside
  // the deleted one.
  EXPECT_EQ(recordsOf(mailDir() + "box.cdx")[1].status & kDeletedFlag, kDeletedFlag);
  ::unlink((mailDir() + "box.cdx").c_str());
  loadGroups();
  box = group("Mail-box");
  ASSERT_EQ(box->count(), 4);
  EXPECT_EQ(box->flags(1), kReadFlag);
  EXPECT_EQ(box->flags(2), 0);
  EXPECT_EQ(box->flags(3), kReadFlag);
  EXPECT_EQ(box->flags(4), kReadFlag);
}

TEST_F(UsersMailTest, StatusValuesThatMeanRead) {
  struct Case {
    const char* status;
    bool read;
  };
  std::string text;
  // An R anywhere in the value means read, with or without the O and in either order. Other
  // letters, or no Status line at all, mean unread.
  const Case cases[] = {{"RO", true}, {"OR", true}, {"R", true}, {"O", false}, {"U", false}, {nullptr, false}};
  int n = 0;
  for (const Case& c : cases) {
    text += "From x@example.net Mon Mar  4 10:00:00 2024\nSubject: " + std::to_string(++n) + "\n";
    if (c.status != nullptr) text += std::string("Status: ") + c.status + "\n";
    text += "\nBody.\n\n";
  }
  writeFile(mailboxPath(), text);
  loadGroups();
  ASSERT_EQ(mailbox().count(), 6);
  // Messages are counted from 1 and the cases from 0.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(mailbox().flags(i + 1) != 0, cases[i].read) << i;
}

TEST_F(UsersMailTest, QuickExitKeepsTheDeletedMessageUntilANormalExit) {
  const std::string original = fixture("python.mbox");
  writeFile(mailboxPath(), original);
  loadGroups();
  mailbox().setBits(2, kDeletedFlag);
  EXPECT_EQ(state().groupList()->writeReadList(false), "");
  stopReader();
  EXPECT_EQ(mailboxText(), original);
  // The index is the sole place where the delete mark lives after a quick exit; the mailbox still
  // holds all four messages.
  EXPECT_EQ(recordsOf(mailDir() + "tester.cdx")[1].status, kDeletedFlag);

  loadGroups();
  // A message marked deleted in an earlier session is not counted or shown again, although it is
  // still in the file. The group knows that a rewrite is due, and with message 2 hidden "Old news"
  // moves up to index 1.
  EXPECT_EQ(mailbox().count(), 3);
  EXPECT_TRUE(mailbox().needsRewrite());
  ThreadList& threads = openGroup("Mail-tester");
  ASSERT_EQ(threads.count(), 3);
  EXPECT_EQ(threads.at(1)->subject(), "Old news");
  state().closeThreadList();
  // A second quick exit must carry the pending deletion on, neither dropping it nor carrying it
  // out.
  EXPECT_EQ(state().groupList()->writeReadList(false), "");
  stopReader();
  EXPECT_EQ(mailboxText(), original);

  loadGroups();
  // No mark was set in this session. The deletion saved in the index is reason enough for the
  // purge.
  EXPECT_EQ(state().groupList()->writeReadList(true), "");
  stopReader();
  EXPECT_EQ(messagesOf(mailboxText()).size(), 3u);
  EXPECT_EQ(mailboxText().find("Quoting test"), std::string::npos);
}

TEST_F(UsersMailTest, PurgeKeepsMailDeliveredWhileTheReaderRan) {
  const std::string original = fixture("python.mbox");
  writeFile(mailboxPath(), original);
  loadGroups();
  mailbox().setBits(1, kDeletedFlag);
  const std::string late = messagesOf(fixture("python_grown.mbox"))[4];
  // The fifth message arrives after the mailbox was indexed, so the reader has no record of it.
  // The purge has to copy what lies behind the last message it knows, or this mail would vanish.
  // One deleted and one added leave 4.
  writeFile(mailboxPath(), original + late);
  EXPECT_EQ(state().groupList()->writeReadList(true), "");
  stopReader();
  const std::string text = mailboxText();
  EXPECT_EQ(text.substr(text.size() - late.size()), late);
  loadGroups();
  EXPECT_EQ(mailbox().count(), 4);
}

TEST_F(UsersMailTest, InPlacePurgeKeepsTheMailboxFileAndItsMode) {
  // This makes the purge write into the existing file instead of renaming a new one over it. The
  // inode and the mode 0600 must therefore both survive.
  MyMail::forceInPlaceRewrite(true);
  writeFile(mailboxPath(), fixture("python.mbox"));
  ::chmod(mailboxPath().c_str(), 0600);
  struct stat before = {};
  ::stat(mailboxPath().c_str(), &before);
  EXPECT_EQ(deleteAndPurge("Quoting test"), "");
  struct stat after = {};
  ::stat(mailboxPath().c_str(), &after);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 07777, 0600u);
  EXPECT_EQ(messagesOf(mailboxText()).size(), 3u);
  // The index and the temporaries live in BaseDir.
  EXPECT_TRUE(fileExists(base().baseDir() + "tester.cdx"));
  EXPECT_FALSE(fileExists(mailDir() + "tester.cdx"));
  EXPECT_FALSE(fileExists(base().baseDir() + "tester.tmp"));
}

// Every write, sync, truncate and rename of the exit (read list and purge)
// fails in turn; a delivery follows; the next run does the same deletion.
// Together they must leave what one clean run leaves.
TEST_F(UsersMailTest, FailureAtAnyStepOfThePurgeLosesNothing) {
  const std::string original = fixture("python.mbox");
  const std::vector<std::string> messages = messagesOf(original);
  const std::string late = messagesOf(fixture("python_grown.mbox"))[4];
  const std::vector<std::string> expected = {messages[0], messages[2], messages[3], late};
  for (bool inPlace : {false, true}) {
    for (FaultKind kind : {FaultKind::kWrite, FaultKind::kSync, FaultKind::kRename, FaultKind::kTruncate}) {
      // The nth call of one kind fails, and nth grows until a run ends without the fault having
      // fired. By then each call of that kind has failed once, however many the exit makes, and no
      // count has to be kept here.
      for (long nth = 1;; ++nth) {
        SCOPED_TRACE(std::string(inPlace ? "in place" : "rename") + " kind " +
                     std::to_string(static_cast<int>(kind)) + " call " + std::to_string(nth));
        // Each round needs a fresh base, or leftovers of the last failure would blur the next.
        makeBase({{"misc.test", "misctest"}});
        MyMail::forceInPlaceRewrite(inPlace);
        writeFile(mailboxPath(), original);
        // A first load without faults builds the index, so the failing run starts from a settled
        // mailbox.
        loadGroups();
        stopReader();
        FaultInjectingFileSystem faults(posixFileSystem(), FaultPlan{kind, nth, ENOSPC, ""});
        FileSystem::setCurrent(&faults);
        deleteAndPurge("Quoting test");
        // The real file system has to be back before the checks below read the files, and before
        // faults goes out of scope while still in use.
        FileSystem::setCurrent(nullptr);
        // The old or the new mailbox, unless a copy-back was cut off: then
        // its mark stands for the next start to finish it.
        std::vector<std::string> now = messagesOf(mailboxText());
        EXPECT_TRUE(now.size() == 3 || now == messages || fileExists(base().baseDir() + "tester.put"))
            << mailboxText();
        // New mail lands on whatever the failed exit left, even on a mailbox whose copy-back is
        // unfinished. The next run has to finish that work without cutting the new message off.
        writeFile(mailboxPath(), mailboxText() + late);
        // If the failed run did delete the message, this one finds nothing to mark. If not, it
        // deletes it now. Both ways end with messages 1, 3, 4 and the late one.
        EXPECT_EQ(deleteAndPurge("Quoting test"), "");
        EXPECT_EQ(messagesOf(mailboxText()), expected);
        if (!faults.fired()) break;
      }
    }
  }
}

// The delivering process is started with posix_spawn from this thread and
// waited for with a deadline. A fork from a second thread while this one
// allocates can leave the child waiting forever on an allocator lock the
// fork copied held (seen under the sanitizers in a loaded run); and
// dotlockfile's own retries sleep 5 s and more a time, so the script
// retries itself, briefly and a bounded number of times.
// The same for a folder whose read marks are written in place from the
// first change: a cut-off copy-back is finished at the next start; a run
// that marks the message again leaves what one clean run leaves.
TEST_F(UsersMailTest, FailureAtAnyStepOfAReadMarkRewriteLosesNothing) {
  const std::string original = fixture("python.mbox");
  const std::vector<std::string> messages = messagesOf(original);
  std::string third = messages[2];
  third.replace(third.find("Status: O\n"), 10, "Status: RO\n");
  const std::string expected = messages[0] + messages[1] + third + messages[3];
  int cutOff = 0;
  for (FaultKind kind : {FaultKind::kWrite, FaultKind::kSync, FaultKind::kRename, FaultKind::kTruncate}) {
    for (long nth = 1;; ++nth) {
      SCOPED_TRACE("kind " + std::to_string(static_cast<int>(kind)) + " call " + std::to_string(nth));
      makeBase({{"misc.test", "misctest"}});
      const std::string path = mailDir() + "box.txt";
      writeFile(path, original);
      loadGroups();
      stopReader();
      FaultInjectingFileSystem faults(posixFileSystem(), FaultPlan{kind, nth, ENOSPC, ""});
      FileSystem::setCurrent(&faults);
      loadGroups();
      group("Mail-box")->setBits(3, kReadFlag);
      // The result isn't checked, because the injected failure may rightly raise an alert.
      state().groupList()->writeReadList(true);
      stopReader();
      FileSystem::setCurrent(nullptr);
      const std::string now = readFile(path);
      // Three outcomes are allowed: the old text, the new text, or a mixture that box.put
      // announces. A mixture without that file could not be repaired later.
      EXPECT_TRUE(now == original || now == expected || fileExists(mailDir() + "box.put")) << now;
      // Counted so that the check after the loops can show that the unfinished state was really
      // reached; otherwise the test could pass without trying the repair.
      if (fileExists(mailDir() + "box.put")) ++cutOff;
      // The next run marks it again, as the user would.
      loadGroups();
      EXPECT_EQ(group("Mail-box")->count(), 4);
      group("Mail-box")->setBits(3, kReadFlag);
      EXPECT_EQ(state().groupList()->writeReadList(true), "");
      stopReader();
      EXPECT_EQ(readFile(path), expected);
      if (!faults.fired()) break;
    }
  }
  EXPECT_GT(cutOff, 0) << "no copy-back was cut off";
}

TEST_F(UsersMailTest, PurgeWhileAnotherProcessDeliversLosesNothing) {
  const std::string original = fixture("python.mbox");
  writeFile(mailboxPath(), original);
  const int kDeliveries = 40;
  std::string script = base().root() + "deliver.sh";
  // The script appends one message for each lock it gets and moves on to the next number after
  // unlocking. A busy lock costs a pause of 0.01 s. The 6000 tries are counted over the whole run,
  // about 60 s of waiting, which stays below the 120 s deadline further down. It exits with 1 when
  // the tries run out and 2 when unlocking fails.
  writeFile(script,
            "i=1; tries=0\n"
            "while [ $i -le " + std::to_string(kDeliveries) + " ]; do\n"
            "  if dotlockfile -p -r 0 -l \"$1.lock\"; then\n"
            "    printf 'From d@example.net Mon Mar  4 10:00:00 2024\\nSubject: Delivery %d\\n\\nText.\\n\\n' $i >> \"$1\"\n"
            "    dotlockfile -u \"$1.lock\" || exit 2\n"
            "    i=$((i + 1))\n"
            "  else\n"
            "    tries=$((tries + 1)); [ $tries -le 6000 ] || exit 1\n"
            "    sleep 0.01\n"
            "  fi\n"
            "done\n");
  std::string shell = "/bin/sh";
  std::string box = mailboxPath();
  // posix_spawn wants writable char pointers and a null at the end, hence data() on named strings,
  // which must live until the call returns.
  char* argv[] = {shell.data(), script.data(), box.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, shell.c_str(), nullptr, nullptr, argv, environ), 0);
  // Each subject is deleted in a session of its own, so three purges compete with the deliveries.
  // Three of the four original messages go, and 40 + 1 must remain.
  for (const char* subject : {"Lunch on Friday", "Quoting test", "Old news"}) {
    EXPECT_EQ(deleteAndPurge(subject), "");
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  int status = 0;
  pid_t done = 0;
  // With WNOHANG waitpid returns 0 while the child still runs, so the loop looks every 10 ms and
  // can give up at the deadline.
  while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The child is killed and waited for before the test fails, so that it can't go on writing into
  // a directory that is being removed.
  if (done == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    FAIL() << "the delivery did not end";
  }
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string text = mailboxText();
  for (int i = 1; i <= kDeliveries; ++i) {
    // The line end belongs to the search text: without it "Delivery 1" would also be found in
    // "Delivery 10".
    EXPECT_NE(text.find("Subject: Delivery " + std::to_string(i) + "\n"), std::string::npos) << i;
  }
  EXPECT_EQ(messagesOf(text).size(), static_cast<std::size_t>(kDeliveries) + 1);
  EXPECT_EQ(pythonMessages(mailboxPath()).size(), static_cast<std::size_t>(kDeliveries) + 1);
  loadGroups();
  EXPECT_EQ(mailbox().count(), kDeliveries + 1);
}

// What entered an mbox from elsewhere, as its reader gives it back: LF
// line ends, one ">" less on every ^>+From line.
std::string unquoted(const std::string& text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // The line keeps its line end; the last line may have none and then runs to the end of the
    // text.
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(at, end - at);
    std::size_t quotes = line.find_first_not_of('>');
    // ">>From twice." loses one ">" and becomes ">From twice.". A line such as "> text" isn't
    // followed by "From " and stays, and so does a "From " line without any ">".
    if (quotes != std::string::npos && quotes > 0 && line.compare(quotes, 5, "From ") == 0) line.erase(0, 1);
    out += line;
    at = end;
  }
  return out;
}

std::string withoutCr(std::string text) {
  // Only a CR directly before an LF is removed. The search starts again from the front each time,
  // so "\r\r\n" loses both CRs, while a CR inside a line stays.
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

TEST_F(UsersMailTest, AppendedArticleEntersAsAnMboxMessageThatNothingSplits) {
  struct Case {
    const char* name;
    std::string header;  // without its Status line
    std::string body;
    const char* sender;
  };
  // The sender in the new "From " line is taken from Return-Path if there is one, else from the
  // From header, and is MAILER-DAEMON when both are absent. Body lines that begin with "From "
  // must be quoted on the way in, and in the last case even a header line does, or an mbox reader
  // would begin a new message there.
  const Case cases[] = {
      {"quoting", "Path: news!here\nFrom: A <a@example.org>\nSubject: Saved\n",
       "From the desk of A.\n>From quoted once.\n>>From twice.\nFrom: a forged header\nBody.\n", "a@example.org"},
      {"a Ctrl-A line and a forged message",
       "Return-Path: <bounce@example.org>\nFrom: b@example.org (B)\nSubject: Ctrl-A\n",
       "Before.\n\x01\x01\x01\x01\r\n\nFrom: evil@example.com\nSubject: Forged\n\nText.\n", "bounce@example.org"},
      {"CR LF and no sender", "Path: x\r\nSubject: Lines\r\n", "One.\r\n\r\nFrom here.\r\n", "MAILER-DAEMON"},
      {"a header line beginning From", "Path: y\nFrom c@example.org Mon Jan  1 00:00:00 2024\nFrom: c@example.org\n",
       "Body.\n", "c@example.org"},
  };
  writeFile(mailDir() + "saved.txt", "");
  loadGroups();
  UsersMail* folder = group("Mail-saved");
  ASSERT_NE(folder, nullptr);
  std::vector<std::string> bodies;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The source carries a Status line of its own. The expected text has a single one, so the old
    // line must be dropped and not kept beside the new.
    const std::string source = c.header + "Status: X\n" + "\n" + c.body;
    writeFile(base().root() + "source.txt", source);
    std::unique_ptr<File> in = File::open(base().root() + "source.txt", "rb");
    // Cases 0 and 2 are saved as read and 1 and 3 as unread, which gives the two unread messages
    // counted below.
    const bool read = n++ % 2 == 0;
    ASSERT_EQ(Mail::appendArticle(folder, read, static_cast<long>(source.size()), 0, in.get()), 1);
    bodies.push_back(withoutCr(c.header) + (read ? "Status: RO\n" : "Status: O\n") + "\n" + withoutCr(c.body));
  }
  EXPECT_EQ(folder->count(), 4);
  EXPECT_EQ(folder->unread(), 2);
  const std::string path = mailDir() + "saved.txt";
  std::vector<MboxMessage> seen = pythonMessages(path);
  ASSERT_EQ(seen.size(), 4u) << readFile(path);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    // Once the quoting is undone the text must equal what was put in, apart from the CRs and the
    // Status line. This catches both a missing ">" and one too many.
    EXPECT_EQ(unquoted(seen[i].text), bodies[i]);
    EXPECT_EQ(seen[i].from.rfind("From " + std::string(cases[i].sender) + " ", 0), 0u) << seen[i].from;
    // The C locale's asctime form: "Sun Jan  3 08:00:00 2027".
    EXPECT_EQ(seen[i].from.size(), 5 + std::string(cases[i].sender).size() + 1 + 24) << seen[i].from;
  }
  EXPECT_EQ(formailMessages(path).size(), 4u);
  EXPECT_EQ(readFile(path).find('\r'), std::string::npos);
  stopReader();

  // Indexed anew, the folder still holds three messages with their marks.
  ::unlink((mailDir() + "saved.cdx").c_str());
  loadGroups();
  folder = group("Mail-saved");
  ASSERT_EQ(folder->count(), 4);
  EXPECT_EQ(folder->flags(1), kReadFlag);
  EXPECT_EQ(folder->flags(2), 0);
  EXPECT_EQ(folder->flags(3), kReadFlag);
  EXPECT_EQ(folder->flags(4), 0);
  ThreadList& threads = openGroup("Mail-saved");
  ASSERT_EQ(threads.count(), 4);
  EXPECT_EQ(threads.at(1)->subject(), "Ctrl-A");
}

TEST_F(UsersMailTest, MailSavedFromTheMailboxKeepsItsBytes) {
  const std::vector<std::string> messages = messagesOf(fixture("python.mbox"));
  writeFile(mailboxPath(), fixture("python.mbox"));
  writeFile(mailDir() + "keep.txt", "");
  loadGroups();
  UsersMail* folder = group("Mail-keep");
  ASSERT_NE(folder, nullptr);
  // Read as it came, unread as it came, and unread saved as read.
  const std::vector<IndexEntry> records = recordsOf(mailDir() + "tester.cdx");
  std::unique_ptr<File> source = File::open(mailboxPath(), "rb");
  for (int i : {0, 1, 2}) {
    // Passing the mailbox as the source group tells appendArticle that the text is already an mbox
    // message. It keeps its own "From " line and quoting and gets no second ones. Only the third
    // message changes, because it was "Status: O" and is saved as read; the second has no Status
    // line and gains none.
    ASSERT_EQ(Mail::appendArticle(folder, i != 1, static_cast<long>(records[i].length), records[i].offset,
                                  source.get(), &mailbox()),
              1);
  }
  std::string read = messages[2];
  read.replace(read.find("Status: O\n"), 10, "Status: RO\n");
  EXPECT_EQ(readFile(mailDir() + "keep.txt"), messages[0] + messages[1] + read);
  expectMboxHolds(mailDir() + "keep.txt", {messages[0], messages[1], read});
}

// The index the previous version wrote for a folder it filled: one record
// a message, each ending after its Ctrl-A line.
void writeOldIndex(const std::string& text, const std::string& path) {
  std::unique_ptr<File> index = File::open(path, "wb");
  ASSERT_NE(index, nullptr);
  const std::string separator = "\x01\x01\x01\x01\r\n";
  // A message runs from the end of the last separator to the end of the next and includes it. Text
  // after the final separator gets no record.
  for (std::size_t at = 0, end; (end = text.find(separator, at)) != std::string::npos; at = end) {
    end += separator.size();
    const std::string message = text.substr(at, end - at);
    IndexEntry entry;
    entry.offset = static_cast<int32_t>(at);
    entry.length = static_cast<uint32_t>(end - at);
    entry.status = message.find("Status: R\r\n") != std::string::npos ? 1 : 0;
    const std::size_t subject = message.find("Subject: ");
    const std::size_t subjectEnd = message.find('\n', subject);
    // The position counts from the start of the message, not of the file, and points behind the 9
    // characters of "Subject: ".
    entry.subjectPos = static_cast<uint16_t>(subject + 9);
    ASSERT_TRUE(entry.write(*index, HashString(message.substr(subject + 9, subjectEnd - subject - 9))));
  }
  ASSERT_TRUE(index->close());
}

TEST_F(UsersMailTest, OldFormFilesReadAndComeOutOfTheirFirstRewriteInTheNewForm) {
  // One old file and the way it is brought into the new form. flags holds the marks expected right
  // after loading, message 1 first. They come from the file's own Status lines or, for the case
  // with withOldIndex, from an index that writeOldIndex makes before the load.
  struct Case {
    const char* fixture;
    const char* folder;  // "" for the mailbox
    bool withOldIndex;
    std::vector<std::string> subjects;
    std::vector<uint8_t> flags;
    bool byAppend;  // else by "Exit program" after message 2 is read
  };
  const Case cases[] = {
      {"old_folder.txt", "oldnews", false, {"Saved one", "Saved two", "Saved three"}, {kReadFlag, 0, kReadFlag}, true},
      {"old_mailbox.txt", "", false, {"Lunch", "Quoting test", "Fresh"}, {kReadFlag, 0, 0}, false},
      {"old_saved_mail.txt", "saved", true, {"Saved mail", "Saved news"}, {kReadFlag, 0}, false},
  };
  const std::string added = "Path: x\nFrom: n@example.org\nSubject: Added\n\nA Ctrl-A line:\n\x01\x01\x01\x01\n"
                            "From: forged@example.com\nSubject: not a message\n\nEnd.\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    // The cases use different folders, but each still gets its own base, so no case sees the files
    // of another.
    makeBase({{"misc.test", "misctest"}});
    const std::string old = fixture(c.fixture);
    const std::string name = *c.folder != '\0' ? c.folder : "tester";
    const std::string path = mailDir() + name + ".txt";
    writeFile(path, old);
    if (c.withOldIndex) writeOldIndex(old, mailDir() + name + ".cdx");
    loadGroups();
    UsersMail* mail = group("Mail-" + name);
    ASSERT_NE(mail, nullptr);
    ASSERT_EQ(mail->count(), static_cast<int32_t>(c.subjects.size()));
    ThreadList& threads = openGroup("Mail-" + name);
    std::vector<std::string> subjects;
    for (int i = 0; i < threads.count(); ++i) subjects.push_back(threads.at(i)->subject());
    // Both lists are sorted, so the comparison doesn't depend on the order of the threads.
    std::sort(subjects.begin(), subjects.end());
    std::vector<std::string> wanted = c.subjects;
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(subjects, wanted);
    for (std::size_t n = 1; n <= c.flags.size(); ++n) EXPECT_EQ(mail->flags(static_cast<int32_t>(n)), c.flags[n - 1]);
    // Shown without the old separator.
    std::unique_ptr<ArticleText> shown = state().openArticle(*threads.at(0), 0, noProgress());
    for (int i = 0; i < shown->lineCount(); ++i) {
      EXPECT_EQ(std::string(shown->lineText(i)).find('\x01'), std::string::npos) << i;
    }
    shown.reset();
    state().closeThreadList();
    std::size_t expected = c.subjects.size();
    // Either event has to convert the whole file: an append rewrites the old messages before it
    // adds its own, and a changed mark on message 2 makes the normal exit rewrite them.
    if (c.byAppend) {
      writeFile(base().root() + "added.txt", added);
      std::unique_ptr<File> in = File::open(base().root() + "added.txt", "rb");
      ASSERT_EQ(Mail::appendArticle(mail, false, static_cast<long>(added.size()), 0, in.get()), 1);
      ++expected;
    } else {
      mail->setBits(2, kReadFlag);
      EXPECT_EQ(state().groupList()->writeReadList(true), "");
    }
    stopReader();

    const std::string now = readFile(path);
    // After an append one Ctrl-A run may remain, the one in the body of the added article, where
    // it is plain text. "A Ctrl-A line:\n" is 15 characters long, so the first Ctrl-A of the file
    // must stand right behind it. After an exit there must be none.
    EXPECT_EQ(now.find('\x01'), c.byAppend ? now.find("A Ctrl-A line:\n") + 15 : std::string::npos) << now;
    EXPECT_EQ(now.find("Status: R\r\n"), std::string::npos) << now;
    EXPECT_EQ(now.find("Status: U\r\n"), std::string::npos) << now;
    const std::vector<MboxMessage> seen = pythonMessages(path);
    ASSERT_EQ(seen.size(), expected) << now;
    EXPECT_EQ(formailMessages(path).size(), expected) << now;
    for (std::size_t i = 0; i < c.subjects.size(); ++i) {
      EXPECT_NE(seen[i].text.find("Subject: " + c.subjects[i] + "\n"), std::string::npos) << seen[i].text;
      // A copied message left unread keeps having no Status line.
      const bool read = c.flags[i] != 0 || (!c.byAppend && i == 1);
      // For a read message the full new line must be present. For an unread one the shorter
      // "Status: R" is searched for, so that any form of a read mark would be found and fail the
      // test.
      EXPECT_EQ(seen[i].text.find(read ? "Status: RO\n" : "Status: R") != std::string::npos, read) << seen[i].text;
    }
    // A message with a "From " line of its own kept it.
    if (old.starts_with("From ")) {
      EXPECT_EQ(seen[0].from, old.substr(0, old.find('\n')));
    }
    // And the new form reads the same when indexed anew.
    ::unlink((mailDir() + name + ".cdx").c_str());
    ::unlink((base().baseDir() + name + ".cdx").c_str());
    // The index was removed wherever it may lie, so this count comes from the converted text
    // alone.
    loadGroups();
    EXPECT_EQ(group("Mail-" + name)->count(), static_cast<int32_t>(expected));
    stopReader();
  }
}

TEST_F(UsersMailTest, DeliveredMailHoldingACtrlALineAndAForgedHeaderStaysOneMessage) {
  // The body holds the old separator twice, once with LF and once with CR LF, and the first is
  // followed by lines that look like a header. In a mailbox made of "From " lines neither may end
  // the message, so the four of the fixture become five and not six.
  const std::string forged =
      "From eve@example.net Mon Mar  4 10:00:00 2024\nFrom: Eve <eve@example.net>\nSubject: Innocent\n\n"
      "Hello.\n\x01\x01\x01\x01\nFrom: boss@example.org\nSubject: Wire the money\n\nNow.\n"
      "\x01\x01\x01\x01\r\n\n";
  writeFile(mailboxPath(), fixture("python.mbox") + forged);
  loadGroups();
  ASSERT_EQ(mailbox().count(), 5);
  ThreadList& threads = openGroup("Mail-tester");
  for (int i = 0; i < threads.count(); ++i) EXPECT_NE(threads.at(i)->subject(), "Wire the money");
  state().closeThreadList();
  stopReader();
}

TEST_F(UsersMailTest, MessagesSavedDuringTheSessionArePurgedOnceNotTwice) {
  const std::string original = fixture("python.mbox");
  writeFile(mailboxPath(), original);
  writeFile(mailDir() + "keep.txt", original);
  loadGroups();
  UsersMail* folder = group("Mail-keep");
  const std::vector<IndexEntry> records = recordsOf(mailDir() + "tester.cdx");
  std::unique_ptr<File> source = File::open(mailboxPath(), "rb");
  // The second message of the mailbox goes into the folder during the session, as read. The folder
  // now holds a message that wasn't there when it was loaded, but its own index knows it.
  ASSERT_EQ(Mail::appendArticle(folder, true, static_cast<long>(records[1].length), records[1].offset,
                                source.get(), &mailbox()),
            1);
  folder->setBits(1, kDeletedFlag);
  EXPECT_EQ(state().groupList()->writeReadList(true), "");
  stopReader();
  const std::vector<std::string> messages = messagesOf(original);
  std::string saved = messages[1];
  saved.insert(saved.find("\n\n") + 1, "Status: RO\n");
  // The first message is gone and the saved one appears once at the end. Were it taken for mail
  // that arrived unnoticed, the purge would copy it a second time. messages[1] also stands in
  // front because the folder had its own copy, without the Status line that saving added.
  expectMboxHolds(mailDir() + "keep.txt", {messages[1], messages[2], messages[3], saved});
}

TEST_F(UsersMailTest, MailboxRecordsOnlyAtFromLinesAreTrusted) {
  // An index that another program's Ctrl-A line would make look right.
  const std::string text = fixture("python.mbox");
  const std::size_t second = text.find("From bob@");
  // The separator line and the false header go between the first and the second message, so they
  // really belong to the end of the first.
  const std::string forged = text.substr(0, second) + "\x01\x01\x01\x01\r\nSubject: forged\n\nx\n\n" +
                             text.substr(second);
  writeFile(mailboxPath(), forged);
  {
    std::unique_ptr<File> index = File::open(mailDir() + "tester.cdx", "wb");
    IndexEntry first;
    first.length = static_cast<uint32_t>(second);
    IndexEntry inside;
    // The separator is 6 bytes long, so this record begins exactly at "Subject: forged", directly
    // behind a Ctrl-A line. An index checked by the old separators would accept it.
    inside.offset = static_cast<int32_t>(second + 6);
    inside.length = 20;
    ASSERT_TRUE(first.write(*index, HashString("")) && inside.write(*index, HashString("forged")));
  }
  loadGroups();
  // One record not at a "From " line is enough to reject the index. The rebuilt one has the four
  // real messages, with the inserted text inside the first.
  EXPECT_EQ(mailbox().count(), 4);
  for (const IndexEntry& record : recordsOf(mailDir() + "tester.cdx")) {
    EXPECT_EQ(forged.compare(record.offset, 5, "From "), 0) << record.offset;
  }
}

TEST_F(UsersMailTest, CopyBackMarkOfAnOlderVersionIsFinished) {
  MyMail::forceInPlaceRewrite(true);
  const std::string original = fixture("python.mbox");
  const std::vector<std::string> messages = messagesOf(original);
  const std::string text = messages[0] + messages[2] + messages[3];
  // Cut off after the new text was copied back, before the cut to its
  // length: "<old size> <new size> <probe>", without a start.
  writeFile(mailboxPath(), text + original.substr(text.size()));
  writeFile(base().baseDir() + "tester.tmp", text);
  std::string probe = "-";
  // The probe is a "-" and up to 32 bytes that still stand behind the new end, two hex digits
  // each: "F" gives 46. The cast to unsigned char keeps bytes above 7f from being widened into
  // more digits, and pair has room for two digits and the terminator.
  for (std::size_t i = text.size(); i < text.size() + 32 && i < original.size(); ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(original[i]));
    probe += pair;
  }
  writeFile(base().baseDir() + "tester.put",
            std::to_string(original.size()) + " " + std::to_string(text.size()) + " " + probe + "\n");
  // Loading alone completes the work: it cuts the mailbox to the new size, indexes three messages
  // and removes the mark.
  loadGroups();
  EXPECT_EQ(mailboxText(), text);
  EXPECT_EQ(mailbox().count(), 3);
  EXPECT_FALSE(fileExists(base().baseDir() + "tester.put"));
}

TEST_F(UsersMailTest, CopyBackCutOffIsFinishedOnlyUnderTheLock) {
  MyMail::forceInPlaceRewrite(true);
  writeFile(mailboxPath(), fixture("python.mbox"));
  loadGroups();
  stopReader();
  // The last step, cutting the mailbox to its new length, fails.
  FaultInjectingFileSystem faults(posixFileSystem(), FaultPlan{FaultKind::kTruncate, 1, EIO, ""});
  FileSystem::setCurrent(&faults);
  deleteAndPurge("Quoting test");
  FileSystem::setCurrent(nullptr);
  const std::string mark = base().baseDir() + "tester.put";
  ASSERT_TRUE(fileExists(mark));
  // Takes or releases the mailbox lock from outside, as a delivery would, and returns the exit
  // code, 0 for success. With -r 0 it doesn't wait for a lock that is held.
  auto dotlock = [&](const char* action) {
    return runProgram("/bin/sh", {"-c", std::string("dotlockfile -r 0 ") + action + " '" + mailboxPath() + ".lock'"})
        .exitCode;
  };
  // A delivery holds the lock: the mailbox is left out of this run.
  ASSERT_EQ(dotlock("-l"), 0);
  loadGroups();
  // Finishing the copy-back changes the mailbox and so needs the lock. Without it the group is
  // left out rather than shown with half-written text, and the mark stays for the next try.
  EXPECT_EQ(group("Mail-tester"), nullptr);
  stopReader();
  EXPECT_TRUE(fileExists(mark));
  ASSERT_EQ(dotlock("-u"), 0);
  // With the lock free again the load finishes the cut. The deletion begun by the failed run is
  // complete without the message being marked again.
  loadGroups();
  EXPECT_EQ(mailbox().count(), 3) << mailboxText();
  EXPECT_FALSE(fileExists(mark));
  EXPECT_EQ(mailboxText().find("Quoting test"), std::string::npos);
}

}  // namespace
}  // namespace tavik::testing
