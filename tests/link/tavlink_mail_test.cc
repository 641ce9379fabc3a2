// tavlink mail against a private Dovecot: what arrives, what stays on the
// server, and the refusals that keep a password from going out in clear.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "common/checked_file.h"
#include "mail/mail_events.h"
#include "mail/mail_file.h"
#include "mail/mail_index.h"
#include "mail/mail_purge.h"
#include "newsbase/article_flags.h"
#include "platform/file.h"
#include "tests/link/link_site.h"
#include "tests/link/mail_site.h"
#include "tests/link/tls_peer.h"
#include "tests/support/dovecot_server.h"
#include "tests/support/inn_server.h"
#include "tests/support/news_base.h"

namespace tavik::testing {
namespace {

// Runs tavlink's mail part against a private Dovecot and compares three places after each run: the
// local mbox, the mail left on the server, and what was reported on standard error or in a log.
// MailSite ties them together: it writes the login file and tavik.ini for one server, and its
// run() starts the program in that setting. Repeated runs on one MailSite share its state, which
// is how the tests see that nothing is fetched twice. The DovecotServer must outlive the MailSite,
// which holds a reference to it.
class MailSite {
 public:
  explicit MailSite(DovecotServer& server, MailSettings settings = {}, const LinkSettings& news = {})
      : server_(server) {
    netrc_ = writeNetrc(dir_.file("netrc"), settings.server, "alice", "secret");
    // An empty authFile means the netrc just written, not "no file". A test that wants an empty
    // MailAuthFile has to append it to tavik.ini afterwards.
    if (settings.authFile.empty()) settings.authFile = netrc_;
    // Port 0 picks the plain port of the protocol. For implicit TLS the caller has to set the port
    // itself, as VerifiesCertificateAndName does.
    if (settings.port == 0) settings.port = settings.protocol == "pop3" ? server.pop3Port() : server.imapPort();
    // Overwrites whatever mailbox the caller gave. The file is only named here, not created, so
    // the first run meets a mailbox that does not exist yet.
    settings.mailbox = dir_.file("mbox");
    settings_ = settings;
    // Built last, because the ini text needs the port, login file and mailbox settled above; hence
    // the pointer rather than a plain member.
    base_ = std::make_unique<NewsBase>(std::vector<Group>{{"misc.test", "misct"}}, true,
                                       linkIni(news) + mailIni(settings));
  }
  ProgramResult run(const std::vector<std::string>& args = {"mail"}) const {
    return base_->run("link/tavlink", args);
  }
  // A missing mailbox reads as an empty one, so an empty result does not tell whether tavlink
  // created the file.
  std::string mailbox() const { return fileExists(settings_.mailbox) ? readFile(settings_.mailbox) : ""; }
  std::string mailboxPath() const { return settings_.mailbox; }
  const NewsBase& base() const { return *base_; }
  const TempDir& dir() const { return dir_; }

 private:
  DovecotServer& server_;
  TempDir dir_;
  std::string netrc_;
  MailSettings settings_;
  std::unique_ptr<NewsBase> base_;
};

// A macro and not a function: GTEST_SKIP returns from the function it stands in, which has to be
// the test body itself. The do/while makes it one statement that takes a semicolon.
#define NEED_DOVECOT()                                               \
  do {                                                               \
    std::string why = DovecotServer::unavailableReason();            \
    if (!why.empty()) GTEST_SKIP() << why;                           \
  } while (0)

// The same for IMAP and POP3.
class TavlinkMailBoth : public ::testing::TestWithParam<const char*> {
 protected:
  // Tests with a local variable named settings have to call this as this->settings(), since the
  // local name hides it.
  MailSettings settings() const {
    MailSettings s;
    s.protocol = GetParam();
    return s;
  }
  bool pop3() const { return std::string(GetParam()) == "pop3"; }
};

TEST_P(TavlinkMailBoth, MessagesArriveByteForByteAndOnlyOnce) {
  NEED_DOVECOT();
  DovecotServer server;
  ASSERT_TRUE(server.running()) << server.error();
  std::vector<std::string> sent = {
      testMessage(1),
      // "From " lines, quoted ones, 8-bit bytes, CR LF and a lone CR.
      testMessage(2, "From the desk of A.\n>From quoted\n>>From twice\nFromage\n\xe9t\xe9 caf\xc3\xa9\r\nbare\rcr\n"
                                 // Lines a POP3 server dot-stuffs.
                                 ".\n..two\n.single\n. \n"),
      testMessage(3, std::string(200000, 'x') + "\n"),
  };
  for (const std::string& message : sent) server.deliver("alice", message);
  MailSite site(server, settings());
  // The verbose run is the one that prints the count of messages checked below.
  ProgramResult first = site.run({"-v", "mail"});
  ASSERT_EQ(first.exitCode, 0) << first.err << first.out;
  EXPECT_NE(first.out.find("127.0.0.1 INBOX: 3 messages"), std::string::npos) << first.out;
  std::string mbox = site.mailbox();
  // rfind with position 0 looks at the start alone: the mailbox must open with the sender's "From
  // " line.
  EXPECT_EQ(mbox.rfind("From sender1@example.org ", 0), 0u) << mbox.substr(0, 80);
  // Each line that starts with "From ", or with one or more > before it, gets one > more: ">>From
  // twice" becomes ">>>From twice". "Fromage" has no space after From and stays. Without this a
  // body line could pass for the start of a new message.
  EXPECT_NE(mbox.find("\n>From the desk of A.\n>>From quoted\n>>>From twice\nFromage\n"), std::string::npos);
  std::vector<std::string> got = mboxMessages(mbox);
  ASSERT_EQ(got.size(), 3u);
  for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(got[i], asStored(sent[i])) << i;
  // Kept on the server, and (by IMAP) not marked read there.
  EXPECT_EQ(server.messages("alice").size(), 3u);
  // S is Maildir's flag for a message that was seen. A fetch by IMAP could set it without being
  // asked to.
  if (!pop3()) {
    EXPECT_EQ(server.countFlagged("alice", 'S'), 0);
  }

  // One new message beside three old ones that are still on the server: the second run must append
  // just the fourth, and the third run nothing.
  server.deliver("alice", testMessage(4));
  ProgramResult second = site.run();
  ASSERT_EQ(second.exitCode, 0) << second.err;
  got = mboxMessages(site.mailbox());
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[3], asStored(testMessage(4)));
  ProgramResult third = site.run();
  ASSERT_EQ(third.exitCode, 0) << third.err;
  EXPECT_EQ(mboxMessages(site.mailbox()).size(), 4u);
}

TEST(TavlinkMail, MailboxIsCreatedPrivate) {
  NEED_DOVECOT();
  DovecotServer server;
  ASSERT_TRUE(server.running()) << server.error();
  server.deliver("alice", testMessage(1));
  MailSite site(server);
  ASSERT_EQ(site.run().exitCode, 0);
  struct stat status = {};
  ASSERT_EQ(stat(site.mailboxPath().c_str(), &status), 0);
  // The mask drops the file type bits of st_mode, leaving the permissions: read and write for the
  // owner, nothing for others.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

struct MailTlsCase {
  const char* name;
  const char* protocol;
  const char* tls;  // MailTls
  const char* host;
  bool withCa;
  const char* refusal;  // empty: the fetch succeeds
};

class TavlinkMailTls : public ::testing::TestWithParam<MailTlsCase> {};

TEST_P(TavlinkMailTls, VerifiesCertificateAndName) {
  NEED_DOVECOT();
  const MailTlsCase& c = GetParam();
  TestCertificates certificates;
  ASSERT_TRUE(certificates.made());
  DovecotOptions options;
  options.certFile = certificates.certFile();
  options.keyFile = certificates.keyFile();
  DovecotServer server(options);
  ASSERT_TRUE(server.running()) << server.error();
  server.deliver("alice", testMessage(1));
  MailSettings settings;
  settings.tls = c.tls;
  settings.server = c.host;
  settings.protocol = c.protocol;
  bool pop3 = settings.protocol == "pop3";
  // "tls" speaks TLS from the first byte and has a port of its own; "starttls" begins on the plain
  // port and switches over there.
  settings.port = std::string(c.tls) == "tls" ? (pop3 ? server.pop3sPort() : server.imapsPort())
                                              : (pop3 ? server.pop3Port() : server.imapPort());
  // Without the test CA's file the certificate has no issuer tavlink knows, which is what the
  // UnknownCa cases need.
  if (c.withCa) settings.caFile = certificates.caFile();
  MailSite site(server, settings);
  ProgramResult fetch = site.run();
  if (std::string(c.refusal).empty()) {
    ASSERT_EQ(fetch.exitCode, 0) << fetch.err;
    EXPECT_EQ(mboxMessages(site.mailbox()).size(), 1u);
  } else {
    EXPECT_EQ(fetch.exitCode, 1);
    EXPECT_NE(fetch.err.find(c.refusal), std::string::npos) << fetch.err;
    EXPECT_TRUE(mboxMessages(site.mailbox()).empty());
    // An error message alone would not show that the login was held back; the server's log does.
    // The certificate has to be judged before a name or password is sent.
    EXPECT_EQ(server.log().find("Login: user=<alice>"), std::string::npos) << "logged in all the same";
  }
}

// Implicit TLS and STARTTLS are both tried, since the certificate check comes at a different point
// of the conversation in each: before the greeting, or after a first exchange in clear.
INSTANTIATE_TEST_SUITE_P(
    Modes, TavlinkMailTls,
    ::testing::Values(
        MailTlsCase{"ImplicitTrusted", "imap", "tls", "localhost", true, ""},
        MailTlsCase{"ImplicitUnknownCa", "imap", "tls", "localhost", false, "certificate not accepted"},
        MailTlsCase{"ImplicitWrongName", "imap", "tls", "127.0.0.1", true, "address mismatch"},
        MailTlsCase{"StartTlsTrusted", "imap", "starttls", "localhost", true, ""},
        MailTlsCase{"StartTlsUnknownCa", "imap", "starttls", "localhost", false, "certificate not accepted"},
        MailTlsCase{"StartTlsWrongName", "imap", "starttls", "127.0.0.1", true, "address mismatch"},
        MailTlsCase{"Pop3ImplicitTrusted", "pop3", "tls", "localhost", true, ""},
        MailTlsCase{"Pop3ImplicitWrongName", "pop3", "tls", "127.0.0.1", true, "address mismatch"},
        MailTlsCase{"Pop3StlsTrusted", "pop3", "starttls", "localhost", true, ""},
        MailTlsCase{"Pop3StlsUnknownCa", "pop3", "starttls", "localhost", false, "certificate not accepted"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(TavlinkMailBoth, ServerWithoutStartTlsIsNeverGivenThePassword) {
  NEED_DOVECOT();
  DovecotServer server;  // plain text only
  ASSERT_TRUE(server.running()) << server.error();
  server.deliver("alice", testMessage(1));
  MailSettings settings = this->settings();
  settings.tls = "starttls";
  MailSite site(server, settings);
  ProgramResult fetch = site.run();
  EXPECT_EQ(fetch.exitCode, 1);
  EXPECT_NE(fetch.err.find("Server 127.0.0.1 offers no STARTTLS - not logging in"), std::string::npos) << fetch.err;
  // Searches for the bare user field, a wider match than the "Login:" line of the TLS test, so
  // that a login that was tried and failed would be found too.
  EXPECT_EQ(server.log().find("user=<alice>"), std::string::npos);
  EXPECT_TRUE(site.mailbox().empty());
}

TEST_P(TavlinkMailBoth, RefusalsLeaveTheMailOnTheServer) {
  NEED_DOVECOT();
  DovecotServer server;
  ASSERT_TRUE(server.running()) << server.error();
  server.deliver("alice", testMessage(1));
  // Each case has a netrc of its own: the first is private but holds a wrong password, the second
  // holds the right one but has mode 0644 and must be refused for that.
  struct Case {
    const char* name;
    std::string password;
    unsigned mode;
    const char* refusal;
  } cases[] = {
      {"wrong password", "wrong", 0600, "refused the login"},
      {"netrc others can read", "secret", 0644, "may be read or changed by others"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    MailSettings settings = this->settings();
    settings.authFile = writeNetrc(dir.file("netrc"), "127.0.0.1", "alice", c.password, c.mode);
    // With keep set to no, a run that went on after the refusal could remove the message, and the
    // count of 1 below would show it.
    settings.keep = "no";
    MailSite site(server, settings);
    ProgramResult fetch = site.run();
    EXPECT_EQ(fetch.exitCode, 1);
    EXPECT_NE(fetch.err.find(c.refusal), std::string::npos) << fetch.err;
    EXPECT_TRUE(site.mailbox().empty());
    EXPECT_EQ(server.messages("alice").size(), 1u);
    // The password must not turn up in the error text, whichever reason the login failed for.
    EXPECT_EQ(fetch.err.find(c.password), std::string::npos);
  }
}

TEST(TavlinkMail, NewsAndMailCredentialsOfOneHostInTwoFiles) {
  NEED_DOVECOT();
  DovecotServer server;
  ASSERT_TRUE(server.running()) << server.error();
  server.deliver("alice", testMessage(1));
  TempDir dir;
  MailSettings settings;
  // The news credentials for the same host are wrong for mail.
  LinkSettings news;
  news.authFile = writeNetrc(dir.file("news-netrc"), "127.0.0.1", "newsuser", "newspass");
  settings.authFile = writeNetrc(dir.file("mail-netrc"), "127.0.0.1", "alice", "secret");
  MailSite site(server, settings, news);
  ASSERT_EQ(site.run().exitCode, 0);
  EXPECT_EQ(mboxMessages(site.mailbox()).size(), 1u);
  // Without MailAuthFile, NntpAuthFile's login is the one tried.
  settings.authFile = "";
  MailSettings fallback = settings;
  MailSite other(server, fallback, news);
  // MailSite has filled in its own netrc for the empty authFile, so an empty MailAuthFile is added
  // at the end of tavik.ini. The test relies on the later line counting; the login tried is then
  // newsuser's, which Dovecot refuses.
  writeFile(other.base().root() + "tavik.ini",
            readFile(other.base().root() + "tavik.ini") + "MailAuthFile = \r\n");
  ProgramResult refused = other.run();
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("refused the login"), std::string::npos) << refused.err;
}

TEST(TavlinkMail, EveryPartRunsAndAFailedOneSetsTheExitCode) {
  NEED_DOVECOT();
  DovecotServer server;
  ASSERT_TRUE(server.running()) << server.error();
  server.deliver("alice", testMessage(1));
  LinkSettings news;
  // Nothing listens on this port, so the news part fails at once while the mail part can still
  // succeed.
  news.port = freePort();  // no news server there
  MailSite site(server, MailSettings{}, news);
  for (const char* command : {"", "fetch"}) {
    SCOPED_TRACE(command);
    // The empty string stands for a call with no arguments at all; passing it on would give
    // tavlink one empty argument instead.
    ProgramResult run = site.run(std::string(command).empty() ? std::vector<std::string>{}
                                                              : std::vector<std::string>{command});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cannot reach 127.0.0.1"), std::string::npos) << run.err;
    // Holds in both rounds: the first delivers the message in spite of the failed news part, the
    // second finds it already fetched.
    EXPECT_EQ(mboxMessages(site.mailbox()).size(), 1u);
  }
  // news alone leaves the mail.
  ProgramResult newsOnly = site.run({"news"});
  EXPECT_EQ(newsOnly.exitCode, 1);
  EXPECT_EQ(mboxMessages(site.mailbox()).size(), 1u);
}

TEST(TavlinkMail, KeepNoWithAndWithoutUidPlus) {
  NEED_DOVECOT();
  // UIDPLUS lets a client expunge chosen messages by UID. Without it a plain EXPUNGE would also
  // remove what another client has flagged as deleted, so there tavlink sets the flag and leaves
  // the removal.
  for (bool uidPlus : {true, false}) {
    SCOPED_TRACE(uidPlus ? "UIDPLUS" : "no UIDPLUS");
    DovecotOptions options;
    options.withoutUidPlus = !uidPlus;
    DovecotServer server(options);
    ASSERT_TRUE(server.running()) << server.error();
    for (int i = 1; i <= 3; ++i) server.deliver("alice", testMessage(i));
    MailSettings settings;
    settings.keep = "no";
    MailSite site(server, settings);
    ProgramResult fetch = site.run();
    ASSERT_EQ(fetch.exitCode, 0) << fetch.err;
    EXPECT_EQ(mboxMessages(site.mailbox()).size(), 3u);
    if (uidPlus) {
      EXPECT_TRUE(server.messages("alice").empty());
    } else {
      // T is Maildir's flag for a message marked as deleted; all three are still on the server.
      EXPECT_EQ(server.countFlagged("alice", 'T'), 3);
      EXPECT_NE(fetch.err.find("only flagged"), std::string::npos) << fetch.err;
    }
    // What is left flagged is not fetched twice.
    server.deliver("alice", testMessage(4));
    ASSERT_EQ(site.run().exitCode, 0);
    // 3 + 1 = 4 both ways. Without UIDPLUS the three flagged messages are still offered by the
    // server and have to be passed over.
    EXPECT_EQ(mboxMessages(site.mailbox()).size(), 4u);
  }
}

TEST(TavlinkMail, LockedMailboxLeavesMailOnTheServer) {
  NEED_DOVECOT();
  if (system("command -v dotlockfile >/dev/null") != 0) GTEST_SKIP() << "no dotlockfile";
  DovecotServer server;
  ASSERT_TRUE(server.running()) << server.error();
  server.deliver("alice", testMessage(1));
  MailSettings settings;
  settings.keep = "no";
  MailSite site(server, settings);
  writeFile(site.mailboxPath(), "");
  chmod(site.mailboxPath().c_str(), 0600);
  // Takes the lock as another mail program would, with -r 0 for no retries: the test fails at once
  // if the lock cannot be had.
  ASSERT_EQ(system(("dotlockfile -l -r 0 " + site.mailboxPath() + ".lock").c_str()), 0);
  ProgramResult fetch = site.run();
  EXPECT_EQ(fetch.exitCode, 1);
  EXPECT_NE(fetch.err.find("Mailbox " + site.mailboxPath() + " is locked - mail left on the server"),
            std::string::npos)
      << fetch.err;
  // Even with keep set to no the message stays, because it was not delivered.
  EXPECT_EQ(server.messages("alice").size(), 1u);
  ASSERT_EQ(system(("dotlockfile -u " + site.mailboxPath() + ".lock").c_str()), 0);
  // After the unlock the same message arrives, which shows that the failed run did not record it
  // as fetched.
  ASSERT_EQ(site.run().exitCode, 0);
  EXPECT_EQ(mboxMessages(site.mailbox()).size(), 1u);
}

TEST(TavlinkMail, MailboxThatCannotBeCreated) {
  NEED_DOVECOT();
  DovecotServer server;
  ASSERT_TRUE(server.running()) << server.error();
  server.deliver("alice", testMessage(1));
  TempDir dir;
  MailSettings settings;
  // Makes a message removed before its delivery visible as an empty server.
  settings.keep = "no";
  MailSite site(server, settings);
  std::string missing = dir.file("no-such-dir/mbox");
  // A mailbox in a directory that does not exist.
  writeFile(site.base().root() + "tavik.ini",
            readFile(site.base().root() + "tavik.ini") + "Mailbox = " + missing + "\r\n");
  ProgramResult fetch = site.run();
  EXPECT_EQ(fetch.exitCode, 1);
  EXPECT_NE(fetch.err.find("Cannot create mailbox " + missing + "\n"), std::string::npos) << fetch.err;
  EXPECT_EQ(server.messages("alice").size(), 1u);
}

TEST_P(TavlinkMailBoth, BigMessageAndLongLinesArriveWhole) {
  NEED_DOVECOT();
  DovecotServer server;
  ASSERT_TRUE(server.running()) << server.error();
  // Lines of 997 letters and a line feed, 998 bytes each. The letter follows the size so far: 0
  // gives a, 998 % 26 = 10 gives k, 1996 % 26 = 20 gives u. Neighbouring lines differ, so a block
  // lost or put in twice changes the text.
  std::string body;
  while (body.size() < 20 * 1024 * 1024) body += std::string(997, 'a' + static_cast<char>(body.size() % 26)) + "\n";
  body += std::string(3 * 1024 * 1024, 'L') + "\n";  // one line of 3 MB
  server.deliver("alice", testMessage(1, body));
  // A small message after the big one shows that the conversation with the server is still in
  // step.
  server.deliver("alice", testMessage(2));
  MailSite site(server, settings());
  ProgramResult fetch = site.run();
  ASSERT_EQ(fetch.exitCode, 0) << fetch.err;
  std::vector<std::string> got = mboxMessages(site.mailbox());
  ASSERT_EQ(got.size(), 2u);
  // Compared as a truth value, since EXPECT_EQ would print both texts of some 23 MB on a failure.
  EXPECT_TRUE(got[0] == asStored(testMessage(1, body))) << "the big message differs";
  EXPECT_EQ(got[1], asStored(testMessage(2)));
}

TEST(TavlinkMail, ChangedUidValidityFetchesOnlyWhatIsNew) {
  NEED_DOVECOT();
  DovecotServer server;
  ASSERT_TRUE(server.running()) << server.error();
  server.deliver("alice", testMessage(1));
  // Without a Message-ID this message cannot be recognized once the server's UIDs are numbered
  // anew.
  server.deliver("alice", "From: x@example.org\nSubject: no id\n\nNo Message-ID here.\n");
  MailSite site(server);
  ASSERT_EQ(site.run().exitCode, 0);
  ASSERT_EQ(mboxMessages(site.mailbox()).size(), 2u);
  // UIDVALIDITY comes from the clock's seconds.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  // A new UIDVALIDITY makes the remembered UIDs worthless, so old messages must be told by their
  // Message-ID.
  server.resetUidValidity("alice");
  server.deliver("alice", testMessage(3));
  ProgramResult fetch = site.run();
  ASSERT_EQ(fetch.exitCode, 0) << fetch.err;
  EXPECT_NE(fetch.err.find("127.0.0.1 INBOX: UIDVALIDITY changed"), std::string::npos) << fetch.err;
  EXPECT_NE(fetch.err.find("1 messages without a Message-ID fetched again"), std::string::npos) << fetch.err;
  std::vector<std::string> got = mboxMessages(site.mailbox());
  // Two from the first run, the message without an id once more, and the new one: 2 + 1 + 1 = 4.
  // The new one comes last.
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[3], asStored(testMessage(3)));
  EXPECT_NE(readFile(site.base().baseDir() + "tavlink.log").find("UIDVALIDITY changed"), std::string::npos);
}

// Killed at any moment, again and again: once a run completes, the mailbox
// holds every message exactly once, and with MailKeep = no the server none.
TEST_P(TavlinkMailBoth, KillLoopEndsWithEveryMessageOnce) {
  NEED_DOVECOT();
  for (const char* keep : {"yes", "no"}) {
    SCOPED_TRACE(keep);
    DovecotServer server;
    ASSERT_TRUE(server.running()) << server.error();
    std::vector<std::string> sent;
    // Two groups of the mailbox's appends.
    for (int i = 1; i <= 40; ++i) {
      // The body begins with a "From " line, so the quoting has to survive the kills as well. With
      // 1 MB each the delivery is long enough to be hit in the middle.
      sent.push_back(testMessage(i, "From the start\n" + std::string(1024 * 1024, 'a' + i % 26) + "\n"));
      server.deliver("alice", sent.back());
    }
    MailSettings settings = this->settings();
    settings.keep = keep;
    MailSite site(server, settings);
    bool done = false;
    // In microseconds. The delay starts at 20 ms and grows by 2 to 6 ms a round, 20 ms in five
    // rounds, so round 199 gets 814 ms. The uneven steps move the kill to different points of the
    // work.
    long delay = 20000;
    bool canLock = system("command -v dotlockfile >/dev/null") == 0;
    for (int round = 0; round < 200 && !done; ++round) {
      ProgramOptions options;
      options.killAfterMicroseconds = delay;
      // Now and then another mail program holds the mailbox for a moment.
      std::thread holder;
      // Rounds 3, 7, 11 and so on. A lock file already there is left alone, because with -r 0 the
      // lock command would fail and end the test.
      if (canLock && round % 4 == 3 && fileExists(site.mailboxPath()) && !fileExists(site.mailboxPath() + ".lock")) {
        ASSERT_EQ(system(("dotlockfile -l -r 0 " + site.mailboxPath() + ".lock").c_str()), 0);
        // Lets go after 30 ms while tavlink runs. A run that meets this lock has to wait for it:
        // giving up would end with an exit code the check below does not accept.
        holder = std::thread([&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(30));
          [[maybe_unused]] int ignored = system(("dotlockfile -u " + site.mailboxPath() + ".lock").c_str());
        });
      }
      ProgramResult run = site.base().run("link/tavlink", {"mail"}, options);
      // Joined before the assertion below can return: destroying a thread that is still joinable
      // ends the whole test program.
      if (holder.joinable()) holder.join();
      // A killed run's dot-lock names a process that is gone; with many
      // processes started meanwhile its PID may be another's already, so it
      // is taken away as a stale lock would be after its five minutes.
      if (run.exitCode == 128 + SIGKILL) std::remove((site.mailboxPath() + ".lock").c_str());
      done = run.exitCode == 0;
      // Two outcomes are allowed: completed, or killed, which is 128 + 9 = 137. A run that
      // stumbles over what a killed one left behind ends the test here.
      ASSERT_TRUE(done || run.exitCode == 128 + SIGKILL) << run.exitCode << run.err;
      delay += 2000 + (round % 5) * 1000;
    }
    ASSERT_TRUE(done);
    std::vector<std::string> got = mboxMessages(site.mailbox());
    ASSERT_EQ(got.size(), sent.size());
    // Compared by position, so the kills must not change the order of the messages either.
    for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_TRUE(got[i] == asStored(sent[i])) << i;
    // A completed run leaves no tavlink.append behind, whatever the killed runs before it left.
    EXPECT_FALSE(fileExists(site.base().baseDir() + "tavlink.append"));
    if (std::string(keep) == "no") {
      EXPECT_TRUE(server.messages("alice").empty());
    }
  }
}

// The reader indexes the mailbox and rewrites its Status lines again and
// again while tavlink delivers into it: each waits for the other's lock,
// and in the end every message is there once, whole.
TEST_P(TavlinkMailBoth, TheReaderAtWorkDuringAFetchLosesAndDoublesNothing) {
  NEED_DOVECOT();
  DovecotServer server;
  ASSERT_TRUE(server.running()) << server.error();
  for (int i = 1; i <= 30; ++i) {
    server.deliver("alice", testMessage(i, "Body of message " + std::to_string(i) + ".\n" +
                                               std::string(512 * 1024, 'a' + i % 26) + "\n"));
  }
  MailSite site(server, this->settings());
  ProgramResult fetched;
  // The thread writes fetched, which may be read only after the join below. No assertion stands
  // between the two, since a return with the thread still running would end the program.
  std::thread fetch([&] { fetched = site.base().run("link/tavlink", {"mail"}); });
  MailFile box(site.mailboxPath(), site.base().root() + "box", MailBoundary("From "), true);
  // As in the reader, a file that cannot be opened is told, not fatal.
  const OpenFailureReporter previous = setOpenFailureReporter([](const std::string&) {});
  box.setTavlinkDirectory(site.base().baseDir());
  std::size_t listed = 0;
  // Goes on until all 30 messages are listed, but for at least 3 rounds, so that a fetch that is
  // done early still sees some rewrites; 400 rounds are the limit if the messages do not come.
  for (int round = 0; round < 400 && (listed < 30 || round < 3); ++round) {
    std::unique_ptr<File> mail = File::open(site.mailboxPath(), "rb");
    // Until tavlink has created the mailbox there is nothing to index; wait a little and try
    // again.
    if (mail == nullptr) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    SilentMailEvents events;
    MailIndexLoad load = loadMailIndex(*mail, box, "box", 1000, events);
    // The index is loaded, so the file is closed before saveMailFile works on it.
    mail.reset();
    listed = load.flags.size();
    if (listed == 0) continue;
    // Every other message read: the exit's Status rewrite.
    for (std::size_t i = 0; i < load.flags.size(); i += 2) load.flags[i] |= kReadFlag;
    saveMailFile(box, load.flags, events);
  }
  fetch.join();
  setOpenFailureReporter(previous);
  ASSERT_EQ(fetched.exitCode, 0) << fetched.err;
  const std::string text = readFile(site.mailboxPath());
  for (int i = 1; i <= 30; ++i) {
    // The full stop and line feed end the number, so the text for message 1 is not found in that
    // of message 10.
    const std::string body = "Body of message " + std::to_string(i) + ".\n";
    const std::size_t at = text.find(body);
    ASSERT_NE(at, std::string::npos) << i;
    // A second search from just past the first hit finds a message delivered twice.
    EXPECT_EQ(text.find(body, at + 1), std::string::npos) << "twice: " << i;
  }
  EXPECT_EQ(mboxMessages(text).size(), 30u);
  EXPECT_FALSE(fileExists(site.base().baseDir() + "tavlink.append"));
}

TEST_P(TavlinkMailBoth, KeepNoRemovesOnlyWhatIsDelivered) {
  NEED_DOVECOT();
  DovecotServer server;
  ASSERT_TRUE(server.running()) << server.error();
  for (int i = 1; i <= 3; ++i) server.deliver("alice", testMessage(i));
  MailSettings settings = this->settings();
  settings.keep = "no";
  MailSite site(server, settings);
  // A mailbox that cannot take the mail: nothing leaves the server.
  writeFile(site.mailboxPath(), "");
  chmod(site.mailboxPath().c_str(), 0400);
  // A superuser can write to the file in spite of mode 0400. The refusal cannot be brought about
  // then, and this part is passed over.
  if (access(site.mailboxPath().c_str(), W_OK) != 0) {
    EXPECT_EQ(site.run().exitCode, 1);
    EXPECT_EQ(server.messages("alice").size(), 3u);
  }
  chmod(site.mailboxPath().c_str(), 0600);
  ProgramResult fetch = site.run();
  ASSERT_EQ(fetch.exitCode, 0) << fetch.err;
  EXPECT_EQ(mboxMessages(site.mailbox()).size(), 3u);
  // Once the mailbox can be written again, the three messages are delivered first and then removed
  // from the server.
  EXPECT_TRUE(server.messages("alice").empty());
}

// Runs each TEST_P of TavlinkMailBoth once per protocol; the value becomes the end of the test's
// name, /imap or /pop3.
INSTANTIATE_TEST_SUITE_P(Protocols, TavlinkMailBoth, ::testing::Values("imap", "pop3"),
                         [](const auto& info) { return std::string(info.param); });

TEST(TavlinkMail, CommandsWithoutMailServer) {
  LinkSettings news;
  news.port = freePort();
  // Built without mailIni, so that tavik.ini has no MailServer from the test.
  NewsBase base({}, true, linkIni(news));
  ProgramResult mail = base.run("link/tavlink", {"mail"});
  EXPECT_EQ(mail.exitCode, 1);
  EXPECT_NE(mail.err.find("MailServer is not set in tavik.ini"), std::string::npos) << mail.err;
  // fetch skips the mail without a word (an empty active file: no news
  // server is needed either).
  ProgramResult fetch = base.run("link/tavlink", {"fetch"});
  EXPECT_EQ(fetch.err.find("MailServer"), std::string::npos) << fetch.err;
  // A mail setting that cannot be used fails the mail part, not the others.
  NewsBase bad({}, true, linkIni(news) + "MailServer = 127.0.0.1\r\nMailTls = maybe\r\n");
  // send does not touch the mail settings, so MailTls = maybe does it no harm, while fetch below
  // includes the mail part and fails on it.
  ProgramResult send = bad.run("link/tavlink", {"send"});
  EXPECT_EQ(send.exitCode, 0) << send.out << send.err;
  ProgramResult both = bad.run("link/tavlink", {"fetch"});
  EXPECT_EQ(both.exitCode, 1);
  EXPECT_NE(both.err.find("Invalid value for MailTls in tavik.ini"), std::string::npos) << both.err;
}

}  // namespace
}  // namespace tavik::testing
