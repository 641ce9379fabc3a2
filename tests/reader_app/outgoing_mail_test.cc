// The "Outgoing Mail" window over entries queued through the reader: it
// lists them, rewrites an entry's text, replaces an entry through the header
// dialog, deletes one, and leaves alone an entry the transport holds.

#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/terminal_keys.h"
#include "reader/outgoing_mail_window.h"
#include "tests/reader_app/compose_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavik::testing {
namespace {

// Queues messages through the reader, opens the window over them and checks both the screen and
// the queue directory after each command. An entry is a numbered pair, a .txt with the message and
// a .wrk with the envelope. Editing the text keeps the number, while editing the header queues the
// message anew under fresh numbers, one entry per destination host. The external editor is a shell
// script that appends a line, so the text shows which editing sessions took place.
class OutgoingMailTest : public ComposeTest {
 protected:
  // A mail reply to "Question" queued as entry 2, then the window opened.
  void queueReplyAndOpenWindow() {
    makeNews();
    editorScript("printf 'First text.\\n' >> \"$1\"\n");
    startApp();
    openFirstArticle();
    term().key(keyOf("AltM"));
    confirmQuoteAndHeader();
    // The script is swapped from within the key sequence. Called directly, editorScript() would
    // replace the first script before the reply had been written with it, and "First text." would
    // never get into the message.
    term().then([this] { editorScript("printf 'Edited.\\n' >> \"$1\"\n"); });
    term().key(keyOf("AltW"));
    term().key('e');  // "~Edit outgoing mail"
  }
  std::string windowText() {
    OutgoingMailWindow* window = outgoingMailWindow();
    // Without a window or entries the result is empty, so a test fails on its comparison instead
    // of following a null pointer.
    if (window == nullptr || window->list().count() == 0) return "";
    return static_cast<OutgoingMail*>(window->list().items->at(0))->text();
  }
};

TEST_F(OutgoingMailTest, AnEmptyQueueSaysSoAndOpensNothing) {
  makeNews();
  startApp();
  std::string shot;
  pressAndShoot(keyOf("AltW"), &shot, 'e');
  // Overwrites the picture taken with the menu open: the message appears only after 'e' has chosen
  // the item. The Enter that follows closes it.
  term().then([&] { shot = screen(); });
  term().key(kKeyEnter);
  run();
  EXPECT_NE(shot.find("There are no messages in the queue"), std::string::npos) << shot;
  EXPECT_EQ(outgoingMailWindow(), nullptr);
}

TEST_F(OutgoingMailTest, ListsAnEntryBySubjectAndRecipient) {
  queueReplyAndOpenWindow();
  std::string shot;
  term().then([&] { shot = screen(); });
  run();
  EXPECT_NE(shot.find("Outgoing Mail"), std::string::npos) << shot;
  EXPECT_NE(shot.find("Re: Question (someone@example.org)"), std::string::npos) << shot;
  for (const char* button : {"F2=Edit Text", "F3=Edit Header", "Del=Delete", "Esc=Cancel"}) {
    EXPECT_NE(shot.find(button), std::string::npos) << button;
  }
}

TEST_F(OutgoingMailTest, EditTextRewritesTheMessageAndKeepsTheEnvelope) {
  queueReplyAndOpenWindow();
  std::string envelope, oldText;
  // Both files are read after the reply is queued and before F2, so the later comparison covers
  // just the edit.
  term().then([&] {
    envelope = queued("2.wrk");
    oldText = queued("2.txt");
  });
  term().key(kKeyF2);
  run();
  EXPECT_EQ(queued("2.wrk"), envelope);
  std::string text = queued("2.txt");
  EXPECT_NE(text.find("\r\nFirst text.\r\nEdited.\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nLines: 5\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nTo: someone@example.org\r\n"), std::string::npos);
  EXPECT_NE(text.find("Subject: Re: Question\r\n"), std::string::npos);
  // The identifier still names the entry's own number.
  auto id = [](const std::string& t) {
    std::size_t at = t.find("Message-ID: ");
    return t.substr(at, t.find('\r', at) - at);
  };
  EXPECT_NE(id(text).find(".2.testersnx@"), std::string::npos) << id(text);
  // The same two files under the same number: the edit took no new entry and left no work file
  // behind.
  EXPECT_EQ(queueFiles(), (std::vector<std::string>{"2.txt", "2.wrk", "sequence.seq"}));
}

TEST_F(OutgoingMailTest, EditHeaderReplacesTheEntryKeepingItsRecipients) {
  queueReplyAndOpenWindow();
  std::string dialog;
  term().key(kKeyF3);
  term().then([&] { dialog = screen(); });
  // The typed text replaces the old subject, as the expected header "Subject: Better subject"
  // without "Re: Question" shows.
  term().type("Better subject");  // the first field open to editing
  for (int i = 0; i < 7; ++i) term().key(kKeyTab);  // to Cc
  term().type("extra@example.net");
  term().key(kKeyEnter);
  run();
  EXPECT_NE(dialog.find("Article Header"), std::string::npos) << dialog;
  // The added Cc lies in another domain, so the one message becomes two entries: 3 for example.net
  // and 4 for example.org. Entry 2 is gone, and both new entries carry the same text with the full
  // To and Cc lines; only their envelopes differ, in the host on the first line and the recipient
  // on the last.
  EXPECT_EQ(queueFiles(), (std::vector<std::string>{"3.txt", "3.wrk", "4.txt", "4.wrk",
                                                    "sequence.seq"}));
  EXPECT_EQ(queued("3.wrk"), "example.net\r\ntester@testnode.example.org\r\nextra@example.net\r\n");
  EXPECT_EQ(queued("4.wrk"), "example.org\r\ntester@testnode.example.org\r\nsomeone@example.org\r\n");
  std::string text = queued("3.txt");
  EXPECT_EQ(text, queued("4.txt"));
  EXPECT_NE(text.find("Subject: Better subject\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("To: someone@example.org\r\nCc: extra@example.net\r\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\r\nFirst text.\r\n"), std::string::npos);
  EXPECT_NE(windowText().find("Better subject"), std::string::npos) << windowText();
}

// An alias for twenty addresses gives a To line past the field's 200
// characters; editing the entry's header sends it whole again.
TEST_F(OutgoingMailTest, EditHeaderKeepsAToLongerThanItsFieldWhole) {
  makeNews();
  std::string crowd, aliases = "crowd :";
  // Nine addresses of 13 characters, eleven of 14 and nineteen separators of two make 309
  // characters, well past the 200 the field can hold.
  for (int i = 1; i <= 20; ++i) {
    const std::string address = "reader" + std::to_string(i) + "@x.org";
    crowd += (i > 1 ? ", " : "") + address;
    aliases += " " + address;
  }
  ASSERT_GT(crowd.size(), 200u);
  writeFile(base().baseDir() + "tavik.ali", aliases + "\n");
  editorScript("printf 'To all.\\n' >> \"$1\"\n");
  startApp();
  term().key(keyOf("AltO"));
  term().key('r');        // "~Re-read alias file"
  term().key(keyOf("AltM"));
  term().key(kKeyEnter);  // the quote dialog
  term().type("crowd");
  term().key(kKeyTab);
  term().type("Hello");
  term().key(kKeyEnter);
  term().key(keyOf("AltW"));
  term().key('e');  // "~Edit outgoing mail"
  term().key(kKeyF3);
  // The header is confirmed with no field touched, so a To line cut to the field's length could
  // only come from the dialog itself.
  term().key(kKeyEnter);
  run();
  // All twenty recipients are at x.org, so they share one entry.
  EXPECT_EQ(queueFiles(), (std::vector<std::string>{"3.txt", "3.wrk", "sequence.seq"}));
  const std::string text = queued("3.txt");
  EXPECT_NE(text.find("\r\nTo: " + crowd + "\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nSubject: Hello\r\n"), std::string::npos) << text;
  EXPECT_NE(parsedByPython(queueDir() + "3.txt").find("To: " + crowd + "\n"), std::string::npos);
}

TEST_F(OutgoingMailTest, DeleteAsksAndRemovesBothFiles) {
  queueReplyAndOpenWindow();
  std::string question;
  // Answers the question with 'n' once its picture is taken; the next step finds the message, its
  // envelope and the sequence file still there.
  pressAndShoot(kKeyDel, &question, 'n');
  term().then([&] {
    EXPECT_EQ(queueFiles().size(), 3u);
    // Deleting has to take this third file of the entry along as well, since only the sequence
    // file may remain at the end.
    writeFile(queueDir() + "2.snt", "served\r\n");  // the transport's partial-delivery record
  });
  term().key(kKeyDel);
  term().key('y');
  run();
  EXPECT_NE(question.find("Delete item"), std::string::npos) << question;
  EXPECT_NE(question.find("Re: Question (someone@example.org)"), std::string::npos);
  EXPECT_EQ(queueFiles(), std::vector<std::string>{"sequence.seq"});
}

// The transport sending entry 2: another process holds its work-file lock.
TEST_F(OutgoingMailTest, AnEntryTheTransportHoldsIsLeftAlone) {
  queueReplyAndOpenWindow();
  std::string pid, shotText, shotHeader, shotDelete, text;
  term().then([&] {
    text = queued("2.txt");
    std::string marker = base().root() + "locked";
    // The lock must belong to another process, because fcntl locks do not conflict within one
    // process and the reader runs inside this test. The marker is created only after the lock is
    // obtained, so its presence proves that the lock is held. The shell puts the helper in the
    // background and prints its process number, which is used to end it later; the sleep limits
    // its life if that does not happen.
    pid = commandOutput(
        "/usr/bin/python3 -c 'import fcntl,sys,time\n"
        "f = open(sys.argv[1], \"r+\")\n"
        "fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB)\n"
        "open(sys.argv[2], \"w\").close()\n"
        "time.sleep(60)' " + queueDir() + "2.wrk " + marker + " >/dev/null 2>&1 & echo $!");
    // Waits up to about five seconds, in 500 steps of 10 ms, and ends as soon as the marker
    // exists.
    for (int i = 0; i < 500 && !fileExists(marker); ++i) usleep(10000);
    ASSERT_TRUE(fileExists(marker));
  });
  pressAndShoot(kKeyF2, &shotText);
  pressAndShoot(kKeyF3, &shotHeader);
  // Here the refusal comes after the question has been answered, so the picture is taken after 'y'
  // and not directly after Del.
  term().key(kKeyDel);
  term().key('y');
  term().then([&] { shotDelete = screen(); });
  term().key(kKeyEnter);
  run();
  if (!pid.empty()) ::kill(std::stoi(pid), SIGKILL);
  for (const std::string* shot : {&shotText, &shotHeader, &shotDelete}) {
    EXPECT_NE(shot->find("This message is being sent"), std::string::npos) << *shot;
  }
  // The editor script in force would have added "Edited.", so equal text shows that F2 changed
  // nothing.
  EXPECT_EQ(queued("2.txt"), text);
  EXPECT_EQ(queueFiles(), (std::vector<std::string>{"2.txt", "2.wrk", "sequence.seq"}));
}

}  // namespace
}  // namespace tavik::testing
