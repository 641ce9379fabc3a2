// The queue on disk: numbering through sequence.seq, one entry per host with
// one Message-ID, files that appear only complete, numbers never given out
// twice, and messages read back into the header fields.

#include "queue/queue_writer.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/crash_simulation.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "message/header_fields.h"
#include "message/message_writer.h"
#include "queue/queued_text.h"
#include "tests/reader/reader_fixture.h"
#include "tests/support/power_loss.h"
#include "tests/support/temp_dir.h"

namespace tavik::testing {
namespace {

// Gives each test a running reader, an empty set of header fields and a short body file. The
// header fields are set through free functions and not through the fixture, so they are cleared
// here lest values from an earlier test end up in the queued text.
class MailQueueTest : public ReaderFixture {
 protected:
  void SetUp() override {
    makeBase({});
    startReader();
    clearHeaderFields();
    writeFile(base().root() + "body", "Hello.\n");
    // This one open file serves all queue() calls of a test, so each posting has to find the whole
    // body again.
    body_ = File::open(base().root() + "body", "r");
  }
  std::string queueDir() { return base().root() + "spool/mqueue/"; }
  // Directory iteration has no fixed order, hence the sort. It goes by characters, not by number,
  // which is enough for comparing with a fixed list.
  std::vector<std::string> files() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(queueDir()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The recipients are taken by value and sorted before queueing, which brings the addresses of
  // one host together. The failure text is dropped: callers look only at the result and the files.
  bool queue(RecipientList recipients, int mode = kMailMode) {
    sortRecipients(recipients);
    std::string failure;
    return queueMessage(settings(), mode, 1, recipients, *body_, nullptr, &failure);
  }
  // Returns the whole line up to the carriage return, field name included. The field must be
  // there: substr throws when find gives npos.
  std::string messageId(const std::string& name) {
    std::string text = readFile(queueDir() + name);
    std::size_t at = text.find("Message-ID: ");
    return text.substr(at, text.find('\r', at) - at);
  }
  std::unique_ptr<File> body_;
};

TEST_F(MailQueueTest, FreshQueueNumbersFromTwoWithOneEntryPerHost) {
  setHeaderField(kSubjectField, "S");
  // Four recipients on three hosts make three entries. The one without a host comes first as entry
  // 2, under the node's own name, and the two spellings of one.org share entry 3.
  ASSERT_TRUE(queue({"a@one.org", "local", "c@two.org", "B@ONE.org"}));
  EXPECT_EQ(files(), (std::vector<std::string>{"2.txt", "2.wrk", "3.txt", "3.wrk", "4.txt", "4.wrk",
                                               "sequence.seq"}));
  // The file holds the last number given out, not the next free one.
  EXPECT_EQ(readFile(queueDir() + "sequence.seq"), "4\r\n");
  EXPECT_EQ(readFile(queueDir() + "2.wrk"),
            "testnode.example.org\r\ntester@testnode.example.org\r\nlocal\r\n");
  EXPECT_EQ(readFile(queueDir() + "3.wrk"),
            "one.org\r\ntester@testnode.example.org\r\na@one.org\r\nB@ONE.org\r\n");
  EXPECT_EQ(readFile(queueDir() + "4.wrk"), "two.org\r\ntester@testnode.example.org\r\nc@two.org\r\n");
  EXPECT_EQ(readFile(queueDir() + "2.txt"), readFile(queueDir() + "4.txt"));
  // To/Groups was empty: it took the first recipient queued.
  EXPECT_NE(readFile(queueDir() + "2.txt").find("\r\nTo: local\r\n"), std::string::npos);
}

// Runs this one test again under a frozen clock: every posting then has
// one and the same time.
bool underFrozenClock() { return std::getenv("TAVIK_FROZEN_CLOCK") != nullptr; }

// The test has two roles, told apart by the environment variable. The outer run starts this same
// binary under faketime, filtered to this one test, and judges only its exit status; the inner run
// does the postings and the comparisons.
TEST_F(MailQueueTest, PostingsUnderAFrozenClockGetDifferentMessageIds) {
  if (!underFrozenClock()) {
    // A machine without the tool skips the test instead of failing it.
    if (std::system("command -v faketime >/dev/null 2>&1") != 0) GTEST_SKIP() << "faketime is not installed";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The sanitizers' runtime must come first among preloaded libraries
    // unless told that faketime's may.
    const std::string command =
        "TAVIK_FROZEN_CLOCK=1 ASAN_OPTIONS=verify_asan_link_order=0 faketime -f '2027-01-03 08:00:00' '" + self +
        "' --gtest_filter=MailQueueTest.PostingsUnderAFrozenClockGetDifferentMessageIds"
        " >/dev/null 2>&1";
    // The inner run's output is thrown away, so a failure shows here only as a status other than
    // zero. To see the reason, run the command by hand.
    EXPECT_EQ(std::system(command.c_str()), 0) << "the test failed under the frozen clock";
    return;
  }
  setHeaderField(kToGroups, "a@h");
  ASSERT_TRUE(queue({"a@h"}));
  ASSERT_TRUE(queue({"a@h", "b@other"}));
  ASSERT_TRUE(queue({"a@h"}));
  const std::string first = messageId("2.txt");
  // Cuts out what stands between "<" and the first dot, the part of the identifier that comes from
  // the clock. With the clock frozen it must turn up unchanged in the second posting.
  const std::string time = first.substr(first.find('<') + 1, first.find('.') - first.find('<') - 1);
  // Entries 3 and 4 are one posting to two hosts: one identifier.
  EXPECT_EQ(messageId("3.txt"), messageId("4.txt"));
  // The postings take entry 2, entries 3 and 4, then entry 5. The identifier carries the number of
  // the posting's first entry, so both texts of the second posting say 3, and the number alone
  // keeps postings of one second apart.
  EXPECT_EQ(messageId("3.txt"), "Message-ID: <" + time + ".3.testersnx@testnode.example.org>");
  for (const char* other : {"3.txt", "5.txt"}) EXPECT_NE(messageId(other), first) << other;
  EXPECT_NE(messageId("5.txt"), messageId("3.txt"));
}

TEST_F(MailQueueTest, TwoUsersOfOneNodePostingInOneSecondDiffer) {
  Settings& mine = settings();
  // Time and number are the same in both calls, so only the user can make the difference.
  const std::string id = postingMessageId(mine, 1798963200, 2);
  mine.userId.set("other");
  EXPECT_NE(postingMessageId(mine, 1798963200, 2), id);
}

// Fails the rename of every file whose name ends with `suffix`.
class FailingRename : public FileSystemWrapper {
 public:
  // Installs itself as the current file system for as long as it lives, so the scope of the object
  // is the scope of the fault. Do not nest two of them: the destructor sets null and does not
  // bring back an earlier one.
  explicit FailingRename(std::string suffix)
      : FileSystemWrapper(posixFileSystem()), suffix_(std::move(suffix)) {
    FileSystem::setCurrent(this);
  }
  ~FailingRename() override { FileSystem::setCurrent(nullptr); }
  bool rename(const std::string& from, const std::string& to, int* error) override {
    // The length is compared first, as the subtraction would wrap round for a name shorter than
    // the suffix.
    if (to.size() >= suffix_.size() && to.compare(to.size() - suffix_.size(), suffix_.size(), suffix_) == 0) {
      *error = EIO;
      return false;
    }
    return target().rename(from, to, error);
  }

 private:
  std::string suffix_;
};

TEST_F(MailQueueTest, AFailedEntryLeavesNoFileAndItsNumberIsNotGivenAgain) {
  setHeaderField(kToGroups, "a@h");
  // The first pass uses up number 2 and the second number 3, so the posting that succeeds below
  // gets 4. The rename of sequence.seq is not hit by either suffix, so the count moves on even
  // when the entry fails.
  for (const char* failing : {".txt", ".wrk"}) {
    FailingRename disk(failing);
    EXPECT_FALSE(queue({"a@h"})) << failing;
  }
  EXPECT_EQ(files(), std::vector<std::string>{"sequence.seq"});
  ASSERT_TRUE(queue({"a@h"}));
  EXPECT_EQ(files(), (std::vector<std::string>{"4.txt", "4.wrk", "sequence.seq"}));
}

TEST_F(MailQueueTest, EntriesAreTheUsersAloneWhateverTheUmask) {
  setHeaderField(kToGroups, "a@h");
  // A mask of 022 lets group and others read, so the 0600 expected below has to come from the
  // queue's own code. The old mask is put back before the first assertion, because a failing
  // ASSERT returns at once and would leave the mask changed for later tests.
  const mode_t old = ::umask(022);
  const bool queued = queue({"a@h"});
  ::umask(old);
  ASSERT_TRUE(queued);
  for (const char* name : {"2.txt", "2.wrk", "sequence.seq"}) {
    struct stat st {};
    ASSERT_EQ(::stat((queueDir() + name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
}

// A power loss at any call of queueing a message to two hosts leaves only
// whole entries, and the next message never takes a number an entry has.
TEST_F(MailQueueTest, APowerLossAtAnyCallLeavesWholeEntriesAndNoNumberTwice) {
  setHeaderField(kToGroups, "a@one");
  bool ended = false;
  // Each round lets the power fail one call later, until a round gets through the whole posting.
  // The limit of 200 only keeps the loop finite; reaching it fails the check after the loop.
  for (long n = 1; n < 200 && !ended; ++n) {
    const PowerLoss loss = powerLossAt(n);
    SCOPED_TRACE(describe(loss));
    // Every round starts from an empty queue, so that numbers and entries of the round before
    // cannot hide a fault in this one.
    for (const std::string& name : files()) std::remove((queueDir() + name).c_str());
    ASSERT_TRUE(queue({"x@zero"}));  // entry 2 and the sequence file exist before
    CrashPlan plan;
    ASSERT_TRUE(parseCrashPlan(powerLossEnvironment(base().root(), loss).second, &plan));
    plan.threads = false;
    // The simulated loss ends the process it happens in, so the posting runs in a child and the
    // parent examines what is left on disk.
    const pid_t child = ::fork();
    if (child == 0) {
      CrashSimulatingFileSystem crashing(posixFileSystem(), plan);
      FileSystem::setCurrent(&crashing);
      queue({"a@one", "b@two"});
      // Reached only if no earlier call brought the crash. The child then leaves by _exit, so that
      // it does not go on with the parent's tests or run its exit handlers.
      crashing.crashAtExit();
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ended = powerLossOutcome(base().root()) == "exit";
    std::vector<std::string> entries;
    for (const std::string& name : files()) {
      if (name.size() < 4 || name.compare(name.size() - 4, 4, ".wrk") != 0) continue;
      const std::string number = name.substr(0, name.size() - 4);
      entries.push_back(number);
      // A ".wrk" only beside its whole ".txt".
      EXPECT_NE(readFile(queueDir() + number + ".txt").find("\r\n\r\nHello.\r\n"), std::string::npos) << number;
    }
    ASSERT_TRUE(queue({"c@three"}));
    std::vector<std::string> after;
    for (const std::string& name : files()) {
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".wrk") == 0) after.push_back(name);
    }
    // A number given twice would put the new ".wrk" in place of an old one, and the count would
    // stay the same instead of growing by one.
    EXPECT_EQ(after.size(), entries.size() + 1) << "the new entry took an old number";
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_TRUE(ended);
}

TEST_F(MailQueueTest, UnreadableSequenceCountsAsZero) {
  writeFile(queueDir() + "sequence.seq", "garbage\r\n");
  setHeaderField(kToGroups, "a@h");
  ASSERT_TRUE(queue({"a@h"}));
  // Garbage counts as 0, so the first entry is 1, whereas a queue with no sequence file starts at
  // 2.
  EXPECT_EQ(files(), (std::vector<std::string>{"1.txt", "1.wrk", "sequence.seq"}));
  EXPECT_EQ(readFile(queueDir() + "sequence.seq"), "1\r\n");
}

TEST_F(MailQueueTest, NewsReadsBackWithoutToAndItsFieldsInPlace) {
  setHeaderField(kToGroups, "misc.a,misc.b");
  setHeaderField(kSubjectField, "A subject");
  setHeaderField(kFullNameField, "Full Name");
  setHeaderField(kFollowupToField, "misc.a");
  setHeaderField(kDistributionField, "local");
  ASSERT_TRUE(queue({"mail2news@news"}, kNewsMode));
  // Clearing the fields makes sure that the values compared below were read from the file and are
  // not left over from the posting.
  clearHeaderFields();
  std::string post;
  std::string failure;
  int mode = readQueuedText(settings(), "2", &post, &failure);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(headerField(kToGroups), "misc.a,misc.b");
  EXPECT_EQ(headerField(kSubjectField), "A subject");
  EXPECT_EQ(headerField(kFollowupToField), "misc.a");
  EXPECT_EQ(headerField(kDistributionField), "local");
  EXPECT_EQ(headerField(kFromField), "tester");
  // From is read whole: the full name after the address comes back.
  EXPECT_EQ(headerField(kFullNameField), "Full Name");
  // The body has plain line feeds again, though the queued text stores each line end as "\r\n".
  EXPECT_EQ(post, "Hello.\n");
  EXPECT_EQ(queuedDisplayText(), "A subject (misc.a,misc.b)");
}

TEST_F(MailQueueTest, MailReadsBackAsMailAndAMissingTextIsMinusOne) {
  setHeaderField(kToGroups, "you@h");
  ASSERT_TRUE(queue({"you@h"}));
  std::string failure;
  // The result tells the kinds apart: 1 for mail, 0 for news, -1 for a text that cannot be opened.
  // A null body pointer is allowed when only the header fields are wanted.
  EXPECT_EQ(readQueuedText(settings(), "2", nullptr, &failure), 1);
  EXPECT_EQ(headerField(kToGroups), "you@h");
  EXPECT_EQ(readQueuedText(settings(), "99", nullptr, &failure), -1);
  EXPECT_EQ(failure, "Can't open mail text file\n" + queueDir() + "99.txt");
}

TEST_F(MailQueueTest, EmptyRecipientListWritesNothing) {
  // Having nobody to send to counts as success, not as a failure.
  EXPECT_TRUE(queue({}));
  EXPECT_EQ(files(), std::vector<std::string>{"sequence.seq"});
}

}  // namespace
}  // namespace tavik::testing
