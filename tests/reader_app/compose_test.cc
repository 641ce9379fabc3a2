// Writing through the reader: each command runs a scripted editor on
// post.tmp and leaves queue entries whose text and envelope are checked line
// by line, and read back by Python's email package.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "reader/alias_list.h"
#include "tests/mail/mbox_judges.h"
#include "tests/reader_app/compose_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavik::testing {
namespace {

// Whether text has the shape: "#" a digit, "+" a sign, anything else itself.
bool hasShape(std::string_view text, std::string_view shape) {
  // Equal lengths come first, so the loop can index shape with a position from text without
  // running past its end.
  if (text.size() != shape.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // A text character is tested by the shape character at the same place. "+####" takes "+0100"
    // and "-0500" but not " 0100". Since "#" and "+" are wildcards, a shape cannot ask for a
    // literal "#", and a "+" in it also lets "-" through.
    if (shape[i] == '#' ? !(c >= '0' && c <= '9') : shape[i] == '+' ? !(c == '+' || c == '-') : c != shape[i])
      return false;
  }
  return true;
}

// Length of the run of digits that begins at position at. It is 0 when another character stands
// there or when at is the end of the text, so callers can take 0 to mean "no number".
std::size_t digitsAt(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  return end - at;
}

// "Message-ID: <TIME[.N]snx@testnode.example.org>"
// "Message-ID: <TIME.N.testersnx@testnode.example.org>".
bool isMessageIdLine(std::string_view line) {
  // Two numbers, each closed by a dot, must stand between these two ends:
  // "<1700000000.2.testersnx@..." passes, while "<1700000000.testersnx@..." stops in the second
  // round, where "t" is no digit.
  constexpr std::string_view kStart = "Message-ID: <", kEnd = "testersnx@testnode.example.org>";
  if (line.substr(0, kStart.size()) != kStart) return false;
  std::size_t at = kStart.size();
  for (int part = 0; part < 2; ++part) {
    const std::size_t n = digitsAt(line, at);
    // The length test has to come before line[at + n], because digits may run to the very end of
    // the line and a string_view must not be read past its end.
    if (n == 0 || at + n >= line.size() || line[at + n] != '.') return false;
    // Steps over the digits and their dot. The test above proved that the dot exists, so at is at
    // most line.size() and the substr after the loop cannot throw.
    at += n + 1;
  }
  // Comparing the whole rest, not just its beginning, also refuses anything after the closing ">".
  return line.substr(at) == kEnd;
}

// "Date: Wed, 23 Dec 2026 17:35:29  +0100", English names.
bool isDateLine(std::string_view line) {
  // Names of three letters with single blanks between them, so a three-letter piece without a
  // blank can only be a whole name.
  constexpr std::string_view kDays = "Mon Tue Wed Thu Fri Sat Sun";
  constexpr std::string_view kMonths = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec";
  // 38 is 6 for "Date: ", 3 for the weekday, 5 for ", 23 ", 3 for the month and 21 for " 2026
  // 17:35:29  +0100". With the length fixed, the substr offsets below are all in range.
  if (line.size() != 38 || line.substr(0, 6) != "Date: ") return false;
  std::string_view day = line.substr(6, 3), month = line.substr(14, 3);
  // find alone would accept a piece that spans two names, such as "n T" from "Mon Tue"; the search
  // for a blank rules that out.
  if (kDays.find(day) == std::string_view::npos || day.find(' ') != std::string_view::npos) return false;
  if (kMonths.find(month) == std::string_view::npos || month.find(' ') != std::string_view::npos) return false;
  // Only the shape is checked: two digits for the day, two blanks before the zone. Whether the
  // weekday fits the date is not looked at; FollowUpQueuesOneEntryForTheGateway compares the
  // instant itself.
  return hasShape(line.substr(9, 5), ", ## ") && hasShape(line.substr(17), " #### ##:##:##  +####");
}

// Expected lines: "~ID" and "~DATE" stand for the Message-ID and Date lines.
void expectLines(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
  // Guards expected[i] below. A fatal failure here leaves only this helper, so the calling test
  // goes on; the printed list then shows which line is missing or extra.
  ASSERT_EQ(lines.size(), expected.size()) << ::testing::PrintToString(lines);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The two placeholders stand for lines that hold the time of the run and so cannot be written
    // out in a test.
    if (expected[i] == "~ID") {
      EXPECT_TRUE(isMessageIdLine(lines[i])) << lines[i];
    } else if (expected[i] == "~DATE") {
      EXPECT_TRUE(isDateLine(lines[i])) << lines[i];
    } else {
      // The index is printed because several header lines look alike and a shift by one line is
      // easier to see with it.
      EXPECT_EQ(lines[i], expected[i]) << "line " << i;
    }
  }
}

// The value of "Key: " in a parsed listing.
std::string field(const std::string& parsed, const std::string& key) {
  // The newline before the key ties the match to the start of a line, so "To" is not found inside
  // "Reply-To: ".
  std::size_t at = parsed.find("\n" + key + ": ");
  if (at == std::string::npos && parsed.compare(0, key.size() + 2, key + ": ") == 0) at = -1;
  // A marker instead of "", so that a header which is missing can be told from one with an empty
  // value; the Bcc check relies on it.
  if (at == std::string::npos) return "<absent>";
  // Skips the newline, the key and ": ". For "Cc" the value starts at + 5.
  std::size_t start = at + 1 + key.size() + 2;
  // Without a closing newline find gives npos, and npos - start is still longer than the text, so
  // substr takes all that is left.
  return parsed.substr(start, parsed.find('\n', start) - start);
}

// The line of a screen shot holding text, "" when none does.
std::string lineWith(const std::string& shot, const std::string& text) {
  // The first match wins and may lie anywhere in its line, unlike in field(), which wants the key
  // at the start.
  std::size_t at = shot.find(text);
  if (at == std::string::npos) return "";
  std::size_t start = shot.rfind('\n', at);
  // No newline before the match means that it is on the top line of the screen, which starts at 0.
  start = start == std::string::npos ? 0 : start + 1;
  return shot.substr(start, shot.find('\n', at) - start);
}

// The key calls only build a script; run() plays it, and then() takes its shot between the keys
// around it. So what a callback stores may be read only after run().
TEST_F(ComposeTest, FollowUpQueuesOneEntryForTheGateway) {
  makeNews();
  editorScript("printf 'My answer.\\n' >> \"$1\"\n");
  startApp();
  // Taken before and after the run, so that the Date written in between can be bounded without
  // fixing the clock. Both are whole seconds, hence the inclusive comparisons below.
  const long before = static_cast<long>(std::time(nullptr));
  openFirstArticle();
  std::string quoteDialog;
  term().key(keyOf("AltC"));
  term().then([&] { quoteDialog = screen(); });
  confirmQuoteAndHeader();
  run();
  // Each label is looked up by itself, so the test holds the wording of the quote dialog but not
  // its layout.
  for (const char* control : {"Quote Article", "Retain previous posting", "Add signature to end",
                              "Exclude header", "Include header", "do Not quote", "Quote leadin   >",
                              "Signature file .signature", "O.K.", "Esc=Cancel"}) {
    EXPECT_NE(quoteDialog.find(control), std::string::npos) << control << "\n" << quoteDialog;
  }
  const long after = static_cast<long>(std::time(nullptr));
  // The first entry gets number 2, and sequence.seq keeps the number last given out. An entry is a
  // pair: the .txt is the message, the .wrk its envelope.
  EXPECT_EQ(queueFiles(), (std::vector<std::string>{"2.txt", "2.wrk", "sequence.seq"}));
  EXPECT_EQ(queued("sequence.seq"), "2\r\n");
  // The envelope lists the host to deliver to, then the sender, then one recipient a line. For
  // news the recipient is the gateway, not the group.
  expectLines(crlfLines(queued("2.wrk")),
              {"news.example.org", "tester@testnode.example.org", "mail2news@news.example.org"});
  // References is the list of the article answered, <r0>, with that article's own ID, <q1>, added.
  // Lines counts the body only: the attribution, two quoted lines and the answer make 4.
  expectLines(crlfLines(queued("2.txt")),
              {"Path: testnode.example.org!tester",
               "From: tester@testnode.example.org (Test User)",
               "Subject: Re: Question",
               "Reply-To: tester@testnode.example.org",
               "References: <r0@example.org> <q1@example.org>",
               "Newsgroups: misc.test",
               "Distribution: local",
               "~ID",
               "X-Mailer: tavik 1.0",
               "~DATE",
               "Organization: Testing",
               "Lines: 4",
               "",
               "In article <q1@example.org> Some One <someone@example.org> writes:",
               "> Is this it?",
               "> Or that?",
               "My answer."});
  // A second opinion from a parser that shares no code with the reader: the lines above may be as
  // expected and still not be a message others can read.
  std::string parsed = parsedByPython(queueDir() + "2.txt");
  EXPECT_EQ(field(parsed, "Subject"), "Re: Question") << parsed;
  EXPECT_EQ(field(parsed, "Newsgroups"), "misc.test");
  EXPECT_EQ(field(parsed, "From"), "tester@testnode.example.org (Test User)");
  EXPECT_EQ(field(parsed, "Defects"), "0");
  // Date-UTC is in seconds since the epoch, so the zone in the Date line has been applied: a wrong
  // offset would put the instant outside before..after.
  long instant = std::stol(field(parsed, "Date-UTC"));
  EXPECT_GE(instant, before);
  EXPECT_LE(instant, after);
  EXPECT_NE(parsed.find("Body:\nIn article <q1@example.org>"), std::string::npos) << parsed;
  EXPECT_NE(parsed.find("> Or that?\nMy answer.\n"), std::string::npos) << parsed;
  // The article answered is marked read.
  EXPECT_EQ(reader().articleWindow()->article().statusLetter(), 'R');
}

// Recipients are grouped by host, one queue entry each. The author and the Bcc address share
// example.org and so share entry 3, while the Cc address at example.net gets entry 2.
TEST_F(ComposeTest, MailReplyGoesToTheReplyAddressWithTheMailCopies) {
  makeNews("MailCC = copy@example.net\r\nMailBCC = hidden@example.org\r\n");
  editorScript("printf 'Thanks.\\n' >> \"$1\"\n");
  startApp();
  openFirstArticle();
  term().key(keyOf("AltM"));
  confirmQuoteAndHeader();
  run();
  EXPECT_EQ(queueFiles(), (std::vector<std::string>{"2.txt", "2.wrk", "3.txt", "3.wrk",
                                                    "sequence.seq"}));
  // Hosts in ascending order; the Bcc address only in an envelope.
  expectLines(crlfLines(queued("2.wrk")), {"example.net", "tester@testnode.example.org",
                                           "copy@example.net"});
  // Within an envelope the addresses stand in ascending order, so the Bcc address comes before the
  // author although it is no main recipient.
  expectLines(crlfLines(queued("3.wrk")), {"example.org", "tester@testnode.example.org",
                                           "hidden@example.org", "someone@example.org"});
  // Both entries carry one and the same text. That is why a Bcc address must stay out of it: it
  // would be shown to every recipient.
  EXPECT_EQ(queued("2.txt"), queued("3.txt"));
  // A mail has To and Cc where the follow-up has Newsgroups and Distribution, and its attribution
  // speaks to the author: "you write".
  expectLines(crlfLines(queued("2.txt")),
              {"Path: testnode.example.org!tester",
               "From: tester@testnode.example.org (Test User)",
               "Subject: Re: Question",
               "Reply-To: tester@testnode.example.org",
               "References: <r0@example.org> <q1@example.org>",
               "To: someone@example.org",
               "Cc: copy@example.net",
               "~ID",
               "X-Mailer: tavik 1.0",
               "~DATE",
               "Organization: Testing",
               "Lines: 4",
               "",
               "In article <q1@example.org> you write:",
               "> Is this it?",
               "> Or that?",
               "Thanks."});
  std::string parsed = parsedByPython(queueDir() + "2.txt");
  EXPECT_EQ(field(parsed, "To"), "someone@example.org") << parsed;
  EXPECT_EQ(field(parsed, "Cc"), "copy@example.net");
  EXPECT_EQ(field(parsed, "Bcc"), "<absent>");
}

// The transport takes what the reader queued: tavlink hands the mail to its
// Sendmail program and empties the queue.
TEST_F(ComposeTest, TavlinkSendsAMailReplyTheReaderQueued) {
  // The setting holds a program with an argument of its own; tavlink adds its arguments after
  // "record.sh".
  makeNews("Sendmail = sh record.sh\r\n");
  // Writes the arguments one to a line, so that their number and limits show, and keeps standard
  // input, which is the message.
  writeFile(base().root() + "record.sh", "printf '%s\\n' \"$@\" > args.out; cat > message.out\n");
  editorScript("printf 'Thanks.\\n' >> \"$1\"\n");
  startApp();
  openFirstArticle();
  term().key(keyOf("AltM"));
  confirmQuoteAndHeader();
  run();
  // Read before the send, because a successful send removes the entry.
  std::string text = queued("2.txt");
  ProgramResult sent = base().run("link/tavlink", {"send"});
  EXPECT_EQ(sent.exitCode, 0) << sent.out << sent.err;
  // The sender follows -f as the envelope address, and "--" ends the options, so what comes after
  // it can only be read as a recipient.
  EXPECT_EQ(readFile(base().root() + "args.out"),
            "-f\ntester@testnode.example.org\n--\nsomeone@example.org\n");
  std::string lf = text;
  // The queue holds CR LF and the program gets LF, so the copy is converted before comparing. Each
  // replacement shortens the text and the search starts again from the top until no pair is left.
  for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.replace(at, 2, "\n");
  EXPECT_EQ(readFile(base().root() + "message.out"), lf);
  // The entry's two files are gone, while the number file stays, so later entries go on counting
  // from it.
  EXPECT_EQ(queueFiles(), std::vector<std::string>{"sequence.seq"});
}

TEST_F(ComposeTest, ForwardSendsTheWholeArticleToTheAddressTyped) {
  makeNews();
  // Written back unchanged, as an editor's "save and quit" does: that is
  // sent.
  editorScript("cp \"$1\" copy.tmp && cat copy.tmp > \"$1\"\n");
  startApp();
  openFirstArticle();
  term().key(keyOf("AltW"));
  term().key('f');  // "~Forward article"
  std::string dialog;
  term().then([&] { dialog = screen(); });
  // The focus is already on the address field when the dialog opens, so no Tab is needed first.
  term().type("friend@example.net");
  term().key(kKeyEnter);
  run();
  EXPECT_NE(dialog.find("Forwarded Article Header"), std::string::npos) << dialog;
  expectLines(crlfLines(queued("2.wrk")),
              {"example.net", "tester@testnode.example.org", "friend@example.net"});
  std::vector<std::string> lines = crlfLines(queued("2.txt"));
  // Fatal, because the fixed indexes below would otherwise read past the end of a shorter message.
  ASSERT_GE(lines.size(), 12u);
  // The fixed places follow the header order: Path 0, From 1, Subject 2, Reply-To 3, References 4,
  // To 5.
  EXPECT_EQ(lines[2], "Subject: Fwd: Question");
  EXPECT_EQ(lines[4], "References: <r0@example.org> <q1@example.org>");
  EXPECT_EQ(lines[5], "To: friend@example.net");
  std::string text = queued("2.txt");
  std::size_t body = text.find("\r\n\r\n");
  ASSERT_NE(body, std::string::npos);
  // The body starts 4 characters on, after the two CR LF pairs. 38 is the length of the expected
  // line with its CR LF, 36 + 2. The forwarded article thus begins with its own header, not with
  // an attribution.
  EXPECT_EQ(text.substr(body + 4, 38), "From: Some One <someone@example.org>\r\n");
  // Searched from body on, so that only the header copied into the message counts, not the one of
  // the mail itself.
  EXPECT_NE(text.find("Subject: Question\r\n", body), std::string::npos);
  EXPECT_NE(text.find("\r\n\r\nIs this it?\r\nOr that?\r\n", body), std::string::npos) << text;
  EXPECT_EQ(field(parsedByPython(queueDir() + "2.txt"), "To"), "friend@example.net");
  // The editor was handed LF text.
  const std::string handed = readFile(base().root() + "copy.tmp");
  // The article is handed over without "> " marks: it is forwarded, not quoted.
  EXPECT_NE(handed.find("\n\nIs this it?\nOr that?\n"), std::string::npos) << handed;
  EXPECT_EQ(handed.find('\r'), std::string::npos) << handed;
}

// post.tmp is the system's text: the quote and a signature written with
// CR LF reach the editor with LF, and an editor that writes CR LF back
// sends the same lines (the queue keeps its own CR LF).
TEST_F(ComposeTest, PostFileIsLfTextAndAnEditorWritingCrLfSendsTheSameLines) {
  makeNews();
  writeFile(base().root() + ".signature", "-- \r\nTester\r\n");
  // Keeps a copy of what the editor was given, then overwrites the file, so the sent body comes
  // from the editor's CR LF text alone.
  editorScript("cp \"$1\" handed.tmp\nprintf 'Line one.\\r\\n\\r\\nLine two.\\r\\n' > \"$1\"\n");
  startApp();
  openFirstArticle();
  term().key(keyOf("AltC"));
  confirmQuoteAndHeader();
  run();
  EXPECT_EQ(readFile(base().root() + "handed.tmp"),
            "In article <q1@example.org> Some One <someone@example.org> writes:\n"
            "> Is this it?\n> Or that?\n-- \nTester\n");
  const std::string text = queued("2.txt");
  const std::size_t body = text.find("\r\n\r\n");
  ASSERT_NE(body, std::string::npos) << text;
  EXPECT_EQ(text.substr(body + 4), "Line one.\r\n\r\nLine two.\r\n");
  // The empty line in the middle counts too: "Line one.", "" and "Line two." make 3.
  EXPECT_NE(text.find("\r\nLines: 3\r\n"), std::string::npos) << text;
  crlfLines(text);  // no bare LF, and no CR doubled
  EXPECT_EQ(text.find("\r\r"), std::string::npos) << text;
  EXPECT_NE(parsedByPython(queueDir() + "2.txt").find("Body:\nLine one.\n\nLine two.\n"), std::string::npos);
}

// Holds the fcntl lock on a file from another process until destroyed.
class LockHolder {
 public:
  explicit LockHolder(const std::string& path) {
    // The lock is held by another process because fcntl locks belong to a process: one taken here
    // would not stop the reader, which runs in this same process. "a+" creates the file when it is
    // missing. The process ID is printed only once the lock is held, and flushed, since Python
    // buffers output to a pipe and fgets would otherwise wait out the sleep.
    const std::string command = "exec /usr/bin/python3 -c 'import fcntl, os, sys, time\n"
                                "f = open(sys.argv[1], \"a+\")\nfcntl.lockf(f, fcntl.LOCK_EX)\n"
                                "print(os.getpid(), flush=True)\ntime.sleep(60)' '" + path + "'";
    pipe_ = popen(command.c_str(), "r");
    char line[32] = "";
    // Blocks until the other process has the lock. If Python fails to start or to lock, the pipe
    // closes without a line, pid_ stays 0 and locked() is false.
    if (pipe_ != nullptr && std::fgets(line, sizeof line, pipe_) != nullptr) pid_ = std::atoi(line);
    locked_ = pid_ > 0;
  }
  ~LockHolder() {
    if (pipe_ == nullptr) return;
    // The kill must come before pclose, which waits for the process to end and could take the
    // whole 60 seconds. The lock goes with the process. The test for pid_ > 0 matters: kill with 0
    // would signal the test's own process group.
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    pclose(pipe_);
  }
  bool locked() const { return locked_; }

 private:
  FILE* pipe_ = nullptr;
  // 0 means that no process reported a lock.
  int pid_ = 0;
  bool locked_ = false;
};

TEST_F(ComposeTest, ASecondReaderComposingMeanwhileWritesAPostFileOfItsOwn) {
  makeNews();
  writeFile(base().root() + "post.tmp", "the other reader's message\n");
  LockHolder other(base().root() + "post.lck");
  // Without the lock the reader would be free to use post.tmp and the test would prove nothing, so
  // it ends here.
  ASSERT_TRUE(other.locked());
  // Records the file name the editor was called with; printf '%s' adds no newline, so it can be
  // compared exactly.
  editorScript("printf '%s' \"$1\" > name\nprintf 'Mine.\\n' >> \"$1\"\n");
  startApp();
  openFirstArticle();
  term().key(keyOf("AltC"));
  confirmQuoteAndHeader();
  run();
  // The reader runs inside the test process, so its process ID in the name is the one getpid()
  // gives here.
  const std::string own = "post-" + std::to_string(getpid()) + ".tmp";
  EXPECT_EQ(readFile(base().root() + "name"), own);
  // The file of the other reader must be neither overwritten nor appended to.
  EXPECT_EQ(readFile(base().root() + "post.tmp"), "the other reader's message\n");
  EXPECT_FALSE(fileExists(base().root() + own)) << "removed once queued";
  EXPECT_NE(queued("2.txt").find("\r\nMine.\r\n"), std::string::npos);
}

TEST_F(ComposeTest, ThePostFileIsTheUsersAlone) {
  makeNews();
  editorScript("printf 'Mine.\\n' >> \"$1\"\n");
  // A umask of 022 would leave a file created with the usual mode readable by all, 0644. Setting
  // it makes the result independent of the umask the tests were started with.
  const mode_t old = ::umask(022);
  startApp();
  openFirstArticle();
  term().key(keyOf("AltC"));
  confirmQuoteAndHeader();
  run();
  ::umask(old);
  struct stat st {};
  // post.tmp stays after the message is queued, unlike a file with a process ID in its name;
  // otherwise there would be nothing to stat.
  ASSERT_EQ(::stat((base().root() + "post.tmp").c_str(), &st), 0);
  // The mask drops the file type bits. 0600 rather than 0644 shows that the reader sets the mode
  // itself and does not leave it to the umask.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ComposeTest, NewArticleInTheSelectedGroupWithSubjectAndSignature) {
  makeNews();  // Home unset: the signature is read from the current directory
  writeFile(base().root() + ".signature", "-- \nTester\n");
  editorScript("printf 'Hello all.\\n' >> \"$1\"\n");
  startApp();
  term().key(kKeyDown);  // past comp.x and junk to misc.test
  term().key(kKeyDown);
  term().key(keyOf("AltB"));
  term().key(kKeyEnter);  // quote dialog: the signature is added
  term().key(kKeyTab);    // from Groups to Subject
  term().type("Hello");
  term().key(kKeyEnter);
  run();
  // The signature is in the file before the editor runs and the script appends, so it stands above
  // "Hello all.". A new thread has no References line.
  expectLines(crlfLines(queued("2.txt")),
              {"Path: testnode.example.org!tester",
               "From: tester@testnode.example.org (Test User)",
               "Subject: Hello",
               "Reply-To: tester@testnode.example.org",
               "Newsgroups: misc.test",
               "Distribution: world",
               "~ID",
               "X-Mailer: tavik 1.0",
               "~DATE",
               "Organization: Testing",
               "Lines: 3",
               "",
               "-- ",
               "Tester",
               "Hello all."});
  std::string parsed = parsedByPython(queueDir() + "2.txt");
  EXPECT_EQ(field(parsed, "Subject"), "Hello");
  EXPECT_NE(parsed.find("Body:\n-- \nTester\nHello all.\n"), std::string::npos) << parsed;
}

// The second message is built on what post.tmp still holds from the first: quote and "Said.", then
// a new quote, then the editor's second "Said.".
TEST_F(ComposeTest, RetainPreviousPostingAddsTheNewQuoteAfterTheLastMessage) {
  makeNews();
  editorScript("printf 'Said.\\n' >> \"$1\"\n");
  startApp();
  openFirstArticle();
  term().key(keyOf("AltC"));
  confirmQuoteAndHeader();
  // Created only after the first message, so that message has no signature. In the second one
  // "SIG" would show if switching the option off had no effect.
  term().then([this] { writeFile(base().root() + ".signature", "SIG\n"); });
  term().key(keyOf("AltC"));
  term().key(' ');  // "Retain previous posting"
  term().key(kKeyDown);
  term().key(' ');  // "Add signature to end" off
  confirmQuoteAndHeader();
  run();
  std::string text = queued("3.txt");
  std::size_t body = text.find("\r\n\r\n");
  ASSERT_NE(body, std::string::npos) << text;
  const std::string quote =
      "In article <q1@example.org> Some One <someone@example.org> writes:\r\n"
      "> Is this it?\r\n> Or that?\r\n";
  // The comparison runs to the end of the text, so a signature or a lost line anywhere in the body
  // would show.
  EXPECT_EQ(text.substr(body + 4), quote + "Said.\r\n" + quote + "Said.\r\n");
  // Twice the three lines of the quote and one "Said." make 8.
  EXPECT_NE(text.find("\r\nLines: 8\r\n"), std::string::npos);
}

// Mail folders are groups named "Mail-...": a new thread there is a mail.
TEST_F(ComposeTest, NewThreadInAMailGroupIsAMailWithAnEmptyTo) {
  makeBase({{"Mail-friends", "friends"}}, "Editor = sh edit.sh %s\r\nMailLog =\r\n");
  // The Editor setting names edit.sh without a directory, so the working directory has to be the
  // root of the base.
  ASSERT_EQ(chdir(base().root().c_str()), 0);
  editorScript("printf 'Hello.\\n' >> \"$1\"\n");
  startApp();
  std::string header;
  term().key(kKeyDown);  // past junk to Mail-friends
  term().key(keyOf("AltB"));
  term().key(kKeyEnter);
  term().then([&] { header = screen(); });
  term().type("pal@example.net");
  term().key(kKeyEnter);
  run();
  // The To line must be there, yet empty of the folder's name, which is no address to write to.
  std::string to = lineWith(header, "To:");
  EXPECT_NE(to, "") << header;
  EXPECT_EQ(to.find("Mail-friends"), std::string::npos) << to;
  // Mail takes no groups, so the dialog has no such line at all; lineWith gives "" for that.
  EXPECT_EQ(lineWith(header, "Groups:"), "") << header;
  EXPECT_NE(queued("2.txt").find("\r\nTo: pal@example.net\r\n"), std::string::npos);
  EXPECT_EQ(queued("2.txt").find("Newsgroups:"), std::string::npos);
}

TEST_F(ComposeTest, CrossPostProposesFollowupToTheFirstGroup) {
  makeNews();
  editorScript("printf 'x\\n' >> \"$1\"\n");
  startApp();
  openFirstArticle(0);  // comp.x: the cross-posted article
  term().key(keyOf("AltC"));
  confirmQuoteAndHeader();
  run();
  std::vector<std::string> lines = crlfLines(queued("2.txt"));
  // Makes the indexes up to 7 below valid.
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[5], "Newsgroups: comp.x,misc.test");
  EXPECT_EQ(lines[6], "Distribution: world");
  // Only proposed by the dialog: nothing was typed into the field, and O.K. took it as it stood.
  EXPECT_EQ(lines[7], "Followup-To: comp.x");
}

TEST_F(ComposeTest, SingleCharacterServerNameMailsOneGatewayAddressPerGroup) {
  makeNews("ServerName = -\r\n");
  editorScript("printf 'x\\n' >> \"$1\"\n");
  startApp();
  openFirstArticle(0);
  term().key(keyOf("AltC"));
  confirmQuoteAndHeader();
  run();
  expectLines(crlfLines(queued("2.wrk")),
              {"news.example.org", "tester@testnode.example.org", "comp-x@news.example.org",
               "misc-test@news.example.org"});
}

TEST_F(ComposeTest, FollowupToPosterBecomesAMailReplyToTheAuthor) {
  // Both kinds of copies are set, so the Cc line shows which one was used: the answer became a
  // mail and takes MailCC, although the command was the one for news.
  makeNews("MailCC = copy@example.org\r\nNewsCC = news-copy@example.org\r\n");
  editorScript("printf 'By mail.\\n' >> \"$1\"\n");
  startApp();
  for (int i = 0; i < 2; ++i) term().key(kKeyDown);
  term().key(kKeyEnter);
  for (int i = 0; i < 3; ++i) term().key(kKeyDown);  // "Ask me"
  term().key(kKeyEnter);
  std::string header;
  term().key(keyOf("AltC"));
  term().key(kKeyEnter);
  term().then([&] { header = screen(); });
  term().key(kKeyEnter);
  run();
  EXPECT_NE(lineWith(header, "To:").find("asker@example.org"), std::string::npos) << header;
  std::string text = queued("2.txt");
  EXPECT_NE(text.find("\r\nSubject: Re: Ask me\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nTo: asker@example.org\r\nCc: copy@example.org\r\n"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("Newsgroups:"), std::string::npos);
  // Author and copy are both at example.org, so one entry serves the two.
  expectLines(crlfLines(queued("2.wrk")), {"example.org", "tester@testnode.example.org",
                                           "asker@example.org", "copy@example.org"});
}

TEST_F(ComposeTest, MailIsLoggedToTheMailLogFolderCreatedOnYes) {
  makeNews("MailLog = sent\r\n");
  editorScript("printf 'Logged.\\n' >> \"$1\"\n");
  startApp();
  openFirstArticle();
  std::string question;
  term().key(keyOf("AltM"));
  confirmQuoteAndHeader();
  // The question comes after the header's O.K.; the "y" that follows creates the folder.
  term().then([&] { question = screen(); });
  term().key('y');
  run();
  EXPECT_NE(question.find("Folder sent not found"), std::string::npos) << question;
  const std::string path = base().root() + "spool/mail/sent.txt";
  std::string text = queued("2.txt");
  // The queued text, whole, as one mbox message marked read: LF ends.
  const std::vector<MboxMessage> seen = pythonMessages(path);
  ASSERT_EQ(seen.size(), 1u) << readFile(path);
  std::string lf = text;
  // Erases only the CR of each pair, which leaves the LF in place.
  for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
  // Ends just after the newline of the last header line and before the empty one, so the Status
  // line can be put in between as the last header.
  std::string header = lf.substr(0, lf.find("\n\n") + 1);
  EXPECT_EQ(seen[0].text, header + "Status: RO\n" + lf.substr(header.size())) << readFile(path);
  // A second program must also count one message, so the file does not depend on one reader's idea
  // of where a message starts.
  EXPECT_EQ(formailMessages(path).size(), 1u);
  EXPECT_NE(seen[0].text.find("\nLogged.\n"), std::string::npos);
  // The folder created during the run is already a group in the reader, named with "Mail-" in
  // front, and holds the message.
  NewsGroup* sent = group("Mail-sent");
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->count(), 1);
}

TEST_F(ComposeTest, NewsIsLoggedToAnExistingNewsLogFolder) {
  makeNews("NewsLog = posted\r\n");
  // An empty file is enough for the folder to exist at start-up, so no question comes up and the
  // script needs no answer to one.
  writeFile(base().root() + "spool/mail/posted.txt", "");
  editorScript("printf 'Posted.\\n' >> \"$1\"\n");
  startApp();
  // The groups are comp.x, junk, Mail-posted and misc.test, so misc.test is at 3 here and not at
  // 2.
  openFirstArticle(3);  // past Mail-posted, which sorts before misc.test
  term().key(keyOf("AltC"));
  confirmQuoteAndHeader();
  run();
  const std::string path = base().root() + "spool/mail/posted.txt";
  const std::vector<MboxMessage> seen = pythonMessages(path);
  ASSERT_EQ(seen.size(), 1u) << readFile(path);
  EXPECT_NE(seen[0].text.find("\nNewsgroups: misc.test\n"), std::string::npos) << seen[0].text;
  EXPECT_NE(seen[0].text.find("\nPosted.\n"), std::string::npos) << seen[0].text;
  EXPECT_EQ(formailMessages(path).size(), 1u);
}

TEST_F(ComposeTest, FollowupToDevNullOffersEmptyGroups) {
  makeNews();
  editorScript("printf 'x\\n' >> \"$1\"\n");
  startApp();
  for (int i = 0; i < 2; ++i) term().key(kKeyDown);
  term().key(kKeyEnter);
  for (int i = 0; i < 4; ++i) term().key(kKeyDown);  // "Silence"
  term().key(kKeyEnter);
  std::string header;
  term().key(keyOf("AltC"));
  term().key(kKeyEnter);
  term().then([&] { header = screen(); });
  // Cancels the header, so that the test ends without a message to send.
  term().key(kKeyEsc);
  run();
  // The line must be found before its content is judged: "" would pass the two checks below
  // without the field being there.
  std::string groups = lineWith(header, "Groups:");
  EXPECT_NE(groups, "") << header;
  EXPECT_EQ(groups.find("misc"), std::string::npos) << groups;
  EXPECT_EQ(groups.find("dev"), std::string::npos) << groups;
  // Not even sequence.seq exists: a number is taken only when something is queued.
  EXPECT_EQ(queueFiles(), std::vector<std::string>{});
}

// One row per fault. The strings are both the input and the expected output, so a row can be read
// as a short dialog.
struct HeaderProblem {
  const char* name;
  const char* command;  // "Silence": a follow-up to it; else the key of a new message
  const char* typed;    // into the first field before O.K.
  const char* message;
  const char* mend;     // typed after the message: it goes to the field named
  const char* queuedLine;
};

class HeaderProblemTest : public ComposeTest, public ::testing::WithParamInterface<HeaderProblem> {};

// O.K. on a header that cannot be sent says why and leaves the dialog open
// with the focus on the field at fault; what is typed next mends it.
TEST_P(HeaderProblemTest, OkNamesTheFaultAndTheFieldTakesTheMend) {
  const HeaderProblem& c = GetParam();
  makeNews();
  editorScript("printf 'x\\n' >> \"$1\"\n");
  startApp();
  // Two ways to a header dialog: a follow-up whose Groups field starts empty, or a new message
  // from misc.test by the key named in the row.
  if (std::string(c.command) == "Silence") {
    for (int i = 0; i < 2; ++i) term().key(kKeyDown);
    term().key(kKeyEnter);
    for (int i = 0; i < 4; ++i) term().key(kKeyDown);
    term().key(kKeyEnter);
    term().key(keyOf("AltC"));
  } else {
    for (int i = 0; i < 2; ++i) term().key(kKeyDown);  // misc.test
    term().key(keyOf(c.command));
  }
  term().key(kKeyEnter);  // the quote dialog
  term().type(c.typed);
  std::string refused, after;
  term().key(kKeyEnter);
  term().then([&] { refused = screen(); });
  term().key(kKeyEnter);  // the message's O.K.
  term().then([&] { after = screen(); });
  term().type(c.mend);
  term().key(kKeyEnter);
  run();
  EXPECT_NE(refused.find(c.message), std::string::npos) << refused;
  // The dialog must still be open behind the message, and the message gone.
  EXPECT_NE(after.find("Article Header"), std::string::npos) << after;
  EXPECT_EQ(after.find(c.message), std::string::npos) << after;
  // With CR LF on both sides the line has to match whole, so text left over from the first attempt
  // would fail.
  EXPECT_NE(queued("2.txt").find(std::string("\r\n") + c.queuedLine + "\r\n"), std::string::npos)
      << queued("2.txt");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, HeaderProblemTest,
    ::testing::Values(
        HeaderProblem{"EmptyGroups", "Silence", "", "Groups: needs a group name", "misc.test",
                      "Newsgroups: misc.test"},
        HeaderProblem{"AddressInGroups", "Silence", "misc.test, someone@example.org",
                      "Groups: someone@example.org is a mail address", "comp.x", "Newsgroups: comp.x"},
        HeaderProblem{"EmptyTo", "AltM", "", "To: needs an address", "pal@example.net",
                      "To: pal@example.net"},
        HeaderProblem{"NoSubject", "AltB", "", "An article needs a subject", "Topic",
                      "Subject: Topic"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ComposeTest, F3RestoresTheSenderAndABareReplyToGetsTheLocalHost) {
  makeNews();
  editorScript("printf 'x\\n' >> \"$1\"\n");
  startApp();
  openFirstArticle();
  term().key(keyOf("AltC"));
  term().key(kKeyEnter);
  term().key(kKeyTab);
  term().key(kKeyTab);  // From
  term().type("impostor");
  term().key(kKeyTab);
  term().type("Somebody Else");
  std::string typed, restored;
  // Shows that the typed name was there before F3; without it the check on the second shot could
  // pass for nothing.
  term().then([&] { typed = screen(); });
  term().key(0x3D00);  // F3=Default Values
  term().then([&] { restored = screen(); });
  term().key(kKeyTab);  // Reply-To: a bare name
  term().type("answers");
  term().key(kKeyEnter);
  run();
  EXPECT_NE(typed.find("impostor"), std::string::npos) << typed;
  EXPECT_EQ(restored.find("impostor"), std::string::npos) << restored;
  // The defaults are those of this follow-up: the subject made from the article comes back, not an
  // empty one.
  EXPECT_NE(lineWith(restored, "Subject:").find("Re: Question"), std::string::npos) << restored;
  std::string text = queued("2.txt");
  EXPECT_NE(text.find("\r\nFrom: tester@testnode.example.org (Test User)\r\n"), std::string::npos)
      << text;
  // A name without "@" gets the host of the sender's own address.
  EXPECT_NE(text.find("\r\nReply-To: answers@testnode.example.org\r\n"), std::string::npos)
      << text;
}

struct EditorCase {
  const char* name;
  const char* script;
};

class NothingToSendTest : public ComposeTest,
                          public ::testing::WithParamInterface<EditorCase> {};

TEST_P(NothingToSendTest, SaysNothingInPostTmpAndQueuesNothing) {
  makeNews();
  editorScript(GetParam().script);
  startApp();
  openFirstArticle();
  std::string shot;
  term().key(keyOf("AltC"));
  term().key(kKeyEnter);  // quote dialog
  term().then([&] { shot = screen(); });
  // Closes the message so that the script can end; no header dialog was opened.
  term().key(kKeyEnter);
  run();
  EXPECT_NE(shot.find("Nothing in post.tmp"), std::string::npos) << shot;
  EXPECT_EQ(shot.find("Article Header"), std::string::npos) << shot;
  EXPECT_EQ(queueFiles(), std::vector<std::string>{});
}

// The third case leaves the quote in the file untouched, and that is not sent either. The forward
// test is its counterpart: there the same text is written back, and it goes out.
INSTANTIATE_TEST_SUITE_P(
    Editors, NothingToSendTest,
    ::testing::Values(EditorCase{"EmptiedFile", ": > \"$1\"\n"},
                      EditorCase{"RemovedFile", "rm -f \"$1\"\n"},
                      EditorCase{"QuitWithoutWriting", "exit 0\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The message holds the lines expected on the screen, parted by newlines; the test looks them up
// one at a time.
struct EditorFailure {
  const char* name;
  const char* editor;  // the Editor setting
  const char* script;  // edit.sh
  const char* message;
};

class EditorFailureTest : public ComposeTest, public ::testing::WithParamInterface<EditorFailure> {};

// An editor that cannot start or does not end well is named with the
// reason, and what it may have written is not sent.
TEST_P(EditorFailureTest, SaysWhatWentWrongAndQueuesNothing) {
  makeNews(std::string("Editor = ") + GetParam().editor + "\r\n");
  editorScript(GetParam().script);
  startApp();
  openFirstArticle();
  std::string shot;
  term().key(keyOf("AltC"));
  term().key(kKeyEnter);  // quote dialog
  term().then([&] { shot = screen(); });
  term().key(kKeyEnter);
  run();
  std::size_t at = 0;
  // Each line is searched from where the one before was found, so their order counts while borders
  // and padding between them do not. "Nothing sent" has no newline after it, and min keeps
  // remove_prefix within its 12 characters. After a miss at is npos, so the later lines fail too.
  for (std::string_view text(GetParam().message); !text.empty();) {
    const std::string line(text.substr(0, text.find('\n')));
    text.remove_prefix(std::min(text.size(), line.size() + 1));
    at = shot.find(line, at);
    EXPECT_NE(at, std::string::npos) << line << "\n" << shot;
  }
  // A failed editor must not be mistaken for one that left nothing to send.
  EXPECT_EQ(shot.find("Nothing in post.tmp"), std::string::npos) << shot;
  EXPECT_EQ(shot.find("Article Header"), std::string::npos) << shot;
  EXPECT_EQ(queueFiles(), std::vector<std::string>{});
}

// The first two editors do write text before they fail, which shows that the way they ended
// decides, not the file. In the last case the redirection needs a shell, which itself starts well
// and reports a missing program by its exit status; the message must still give the reason.
INSTANTIATE_TEST_SUITE_P(
    Editors, EditorFailureTest,
    ::testing::Values(
        EditorFailure{"ExitStatus", "sh edit.sh %s", "printf 'text\\n' >> \"$1\"; exit 3\n",
                      "Editor sh edit.sh post.tmp ended with exit status 3\nNothing sent"},
        EditorFailure{"Signal", "sh edit.sh %s", "printf 'text\\n' >> \"$1\"; kill -TERM $$\n",
                      "Editor sh edit.sh post.tmp ended by signal 15\nNothing sent"},
        EditorFailure{"ProgramMissing", "/nonexistent/editor %s", "",
                      "Cannot start editor /nonexistent/editor post.tmp\nNo such file or directory"},
        EditorFailure{"NotExecutable", "./edit.sh %s", "exit 0\n",
                      "Cannot start editor ./edit.sh post.tmp\nPermission denied"},
        EditorFailure{"MissingThroughTheShell", "/nonexistent/editor %s >/dev/null", "",
                      "Cannot start editor /nonexistent/editor post.tmp >/dev/null\n"
                      "No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ComposeTest, AliasesExpandNestedAndALoopEndsAsALiteralName) {
  makeNews();
  editorScript("printf 'Hi.\\n' >> \"$1\"\n");
  startApp();
  // Written after start-up: "Re-read alias file" takes it in.
  writeFile(base().baseDir() + "tavik.ali",
            "friends : a@x.org team\n"
            "   b@y.org\n"
            "TEAM :c@y.org FRIENDS\n");
  term().key(keyOf("AltO"));
  term().key('r');  // "~Re-read alias file"
  term().key(keyOf("AltM"));  // no article: a new mail
  term().key(kKeyEnter);
  // Typed in another case than in the file: the names of aliases match without regard to case.
  term().type("Friends");
  term().key(kKeyEnter);
  run();
  // Two aliases, not three: the indented line continues the one above it.
  ASSERT_EQ(readerAliases().entries().size(), 2u);
  // friends: a@x.org, team (c@y.org, friends again: literal), b@y.org.
  EXPECT_EQ(queueFiles(), (std::vector<std::string>{"2.txt", "2.wrk", "3.txt", "3.wrk", "4.txt",
                                                    "4.wrk", "sequence.seq"}));
  // The name that closes the loop is kept as it is and, having no host, goes to the local one. The
  // hosts in ascending order are testnode, x.org and y.org, hence entries 2, 3 and 4.
  expectLines(crlfLines(queued("2.wrk")),
              {"testnode.example.org", "tester@testnode.example.org", "FRIENDS"});
  expectLines(crlfLines(queued("3.wrk")), {"x.org", "tester@testnode.example.org", "a@x.org"});
  expectLines(crlfLines(queued("4.wrk")),
              {"y.org", "tester@testnode.example.org", "b@y.org", "c@y.org"});
  EXPECT_EQ(queued("2.txt"), queued("4.txt"));
  // The readers see the addresses, not the name of the alias.
  EXPECT_NE(queued("2.txt").find("\r\nTo: a@x.org, c@y.org, FRIENDS, b@y.org\r\n"), std::string::npos)
      << queued("2.txt");
}

// In news the groups are never aliases, but Cc is expanded; a group with an
// alias's name stays a group.
TEST_F(ComposeTest, NewsCcAliasIsWrittenAsItsAddressesAndAGroupNamedLikeAnAliasStays) {
  makeNews("NewsCC = copies\r\n");
  writeFile(base().baseDir() + "tavik.ali", "copies : one@x.org two@y.org\nmisc.test : nobody@x.org\n");
  editorScript("printf 'Hi.\\n' >> \"$1\"\n");
  startApp();
  term().key(keyOf("AltO"));
  term().key('r');  // "~Re-read alias file", as at start-up
  openFirstArticle();
  term().key(keyOf("AltC"));
  confirmQuoteAndHeader();
  run();
  const std::string text = queued("2.txt");
  EXPECT_NE(text.find("\r\nNewsgroups: misc.test\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nCc: one@x.org, two@y.org\r\n"), std::string::npos) << text;
  // The alias is replaced, not kept beside its addresses.
  EXPECT_EQ(text.find("copies"), std::string::npos) << text;
  EXPECT_EQ(field(parsedByPython(queueDir() + "2.txt"), "Cc"), "one@x.org, two@y.org");
}

TEST_F(ComposeTest, ReReadingAnInvalidAliasFileSaysSoAndLeavesNoAliases) {
  makeNews();
  startApp();
  // Here the name runs straight into the colon, while the files the other tests load have a blank
  // between the two.
  writeFile(base().baseDir() + "tavik.ali", "friends: a@x.org\n");
  std::string shot;
  term().key(keyOf("AltO"));
  term().key('r');
  term().then([&] { shot = screen(); });
  term().key(kKeyEnter);
  run();
  EXPECT_NE(shot.find("Invalid alias file"), std::string::npos) << shot;
  // Nothing is kept from the refused file, not even the address that could be read from it.
  EXPECT_TRUE(readerAliases().entries().empty());
}

TEST_F(ComposeTest, AnAddressThatWouldBeAnOptionIsRefused) {
  makeNews();
  editorScript("printf 'Hi.\\n' >> \"$1\"\n");
  startApp();
  std::string shot;
  term().key(keyOf("AltM"));
  term().key(kKeyEnter);
  // It has an "@" and a host like any address, but a mail program that finds it among its
  // arguments would take the leading "-" for an option.
  term().type("-oQ/tmp/x@example.org");
  term().key(kKeyEnter);
  term().then([&] { shot = screen(); });
  term().key(kKeyEnter);
  run();
  EXPECT_NE(shot.find("Invalid address"), std::string::npos) << shot;
  // Refused before anything is written: there is no entry and no number file.
  EXPECT_EQ(queueFiles(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tavik::testing
