// tavlink send: the queue posted to a private INN and mailed through msmtp
// to an SMTP sink, both on loopback.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/batch/news_base_check.h"
#include "tests/support/inn_server.h"
#include "tests/link/link_site.h"
#include "tests/link/smtp_sink.h"
#include "tests/support/news_base.h"

namespace tavik::testing {
namespace {

// The first name must match the group InnServer is told to carry in SetUp; the second is the stem
// passed to groupFile() to read the local copy.
const std::vector<Group> kGroups = {{"misc.test", "misct"}};
const char* const kSender = "tester@testnode.example.org";
const char* const kGateway = "mail2news@news";  // ServerName @ NewsServer, the defaults

// A queued message as the composer writes it (text mode: CR LF).
std::string queuedMessage(const std::string& id, const std::string& target, bool news,
                          const std::string& body = "First line\r\n.a line with a dot\r\n") {
  return "Path: testnode.example.org!tester\r\n"
         "From: tester@testnode.example.org (Test User)\r\n"
         "Subject: queued " + id + "\r\n" +
         (news ? "Newsgroups: " : "To: ") + target + "\r\n" +
         "Message-ID: <" + id + "snx@testnode.example.org>\r\n"
         "X-Mailer: tavik 1.0\r\n"
         "Date: Wed, 23 Dec 26 18:00:00 GMT\r\n"
         "Organization: Testing\r\n"
         "Lines: 2\r\n\r\n" + body;
}

// Takes whatever lies directly in the queue directory, a subdirectory such as failed included, so
// an empty result also means that nothing was moved aside. The names are sorted because
// directory_iterator promises no order.
std::vector<std::string> queueFiles(const NewsBase& base) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(base.root() + "spool/mqueue")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Each test starts its own INN and its own sink, so counts of articles and mails begin at nothing
// and cover just the runs of that test.
class TavlinkSend : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why = InnServer::unavailableReason();
    if (why.empty()) why = SmtpSink::unavailableReason();
    // GTEST_SKIP returns from SetUp and the test body is then left out, so no test gets to use
    // inn_ or sink_ while they are null.
    if (!why.empty()) GTEST_SKIP() << why;
    InnOptions options;
    options.groups = {"misc.test"};
    inn_ = std::make_unique<InnServer>(options);
    ASSERT_TRUE(inn_->running()) << inn_->error();
    sink_ = std::make_unique<SmtpSink>();
    ASSERT_TRUE(sink_->running());
  }

  // Needs the servers from SetUp, since the port and the default command come from them. An empty
  // sendmail picks the sink's command; passing another one lets a test make the mail half fail
  // while posting still works.
  std::unique_ptr<NewsBase> site(std::string sendmail = "") {
    LinkSettings settings;
    settings.port = inn_->port();
    settings.sendmail = sendmail.empty() ? sink_->sendmail() : sendmail;
    return std::make_unique<NewsBase>(kGroups, true, linkIni(settings));
  }
  std::string queue(const NewsBase& base) const { return base.root() + "spool/mqueue/"; }

  std::unique_ptr<InnServer> inn_;
  std::unique_ptr<SmtpSink> sink_;
};

TEST_F(TavlinkSend, PostsNewsOnceMailsTheRestAndEmptiesTheQueue) {
  auto base = site();
  // A follow-up with a Cc at the gateway's host shares its entry; a mail to
  // two users of one host is one entry too.
  std::string news = queuedMessage("1001", "misc.test", true);
  // To names a before b, while the queue entry below lists b before a. The sink must later report
  // b first, which shows that the recipients come from the entry and not from the header.
  std::string mail = queuedMessage("1002", "a@example.com, b@example.com", false);
  writeQueueEntry(queue(*base), 2, news, kSender, {kGateway, "friend@news"});
  writeQueueEntry(queue(*base), 3, mail, kSender, {"b@example.com", "a@example.com"});
  ProgramResult send = base->run("link/tavlink", {"send"});
  ASSERT_EQ(send.exitCode, 0) << send.out << send.err;
  EXPECT_EQ(queueFiles(*base), std::vector<std::string>{}) << "nothing left, no record either\n"
                                                          << send.err;

  std::vector<std::string> posted = inn_->articles("misc.test");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(headerValue(posted[0], "Message-ID:"), "<1001snx@testnode.example.org>");
  EXPECT_NE(posted[0].find("\n\nFirst line\n.a line with a dot\n"), std::string::npos)
      << posted[0];

  std::vector<SmtpSink::Mail> mails = sink_->mails();
  // Entry 2 has two recipients, but the gateway is served by posting, which leaves one mail to
  // friend@news. Entry 3 gives one mail with two recipients, so there are two mails, not three.
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_EQ(mails[0].sender, kSender);
  EXPECT_EQ(mails[0].recipients, std::vector<std::string>{"friend@news"});
  EXPECT_EQ(mails[0].data, news) << "byte for byte the queued text";
  EXPECT_EQ(mails[1].recipients, (std::vector<std::string>{"b@example.com", "a@example.com"}));
  EXPECT_EQ(mails[1].data, mail);
}

TEST_F(TavlinkSend, PostedFollowUpComesBackThroughFetchAndTavbatch) {
  auto base = site();
  std::string news = queuedMessage("2001", "misc.test", true);
  writeQueueEntry(queue(*base), 2, news, kSender, {kGateway});
  ProgramResult round = base->run("link/tavlink");  // send, then fetch
  ASSERT_EQ(round.exitCode, 0) << round.out << round.err;
  EXPECT_FALSE(fileExists(queue(*base) + "2.wrk"));
  ASSERT_EQ(base->run("batch/tavbatch").exitCode, 0);
  std::string group = readFile(base->groupFile("misct"));
  EXPECT_NE(group.find("Message-ID: <2001snx@testnode.example.org>"), std::string::npos) << group;
  // It is the first article this new news base files in the group, hence a high mark of 1.
  EXPECT_EQ(findActive(parseActive(base->activeText()), "misc.test")->high, 1u);
}

TEST_F(TavlinkSend, RefusedMailStaysAndIsNeverPostedTwice) {
  // The news half goes through, the mail half fails: the next run mails it
  // and does not post again.
  auto failing = site("/bin/false");
  std::string news = queuedMessage("3001", "misc.test", true);
  writeQueueEntry(queue(*failing), 5, news, kSender, {kGateway, "friend@news"});
  ProgramResult first = failing->run("link/tavlink", {"send"});
  // A refused mail does not fail the run: the exit code stays 0, and the refusal is told on stderr
  // and in tavlink.log.
  EXPECT_EQ(first.exitCode, 0) << first.err;
  EXPECT_NE(first.err.find("sendmail refused queue entry 5 (exit code 1); kept"),
            std::string::npos)
      << first.err;
  EXPECT_TRUE(fileExists(queue(*failing) + "5.wrk"));
  EXPECT_NE(readFile(failing->baseDir() + "tavlink.log").find("sendmail refused queue entry 5"),
            std::string::npos);
  ASSERT_EQ(inn_->articles("misc.test").size(), 1u) << first.err;

  std::string ini = readFile(failing->root() + "tavik.ini");
  std::size_t at = ini.find("Sendmail = ");
  // Replaces just the value, keeping the text before the key and everything from the end of its
  // line on. The same site has to go on, because its queue holds entry 5 and what the first run
  // left about it; a new site() would start without them.
  ini = ini.substr(0, at) + "Sendmail = " + sink_->sendmail() + ini.substr(ini.find('\n', at));
  writeFile(failing->root() + "tavik.ini", ini);
  ProgramResult second = failing->run("link/tavlink", {"send"});
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(inn_->articles("misc.test").size(), 1u);
  EXPECT_EQ(sink_->mails().size(), 1u) << second.err;
  EXPECT_FALSE(fileExists(queue(*failing) + "5.wrk"));
  EXPECT_FALSE(fileExists(queue(*failing) + "5.snt"));
}

TEST_F(TavlinkSend, MessageRefusedForGoodIsMovedAside) {
  auto base = site();
  // No group the server carries: INN refuses it for good.
  writeQueueEntry(queue(*base), 7, queuedMessage("4001", "alt.nowhere", true), kSender,
                  {kGateway});
  ProgramResult send = base->run("link/tavlink", {"send"});
  EXPECT_EQ(send.exitCode, 0) << send.err;
  // 441 is the NNTP reply for a failed posting. Unlike the refused mail, which stays queued, this
  // entry leaves the queue, with both of its files kept under failed.
  EXPECT_NE(send.err.find("queue entry 7 refused for good, moved to failed: 441"),
            std::string::npos)
      << send.err;
  EXPECT_FALSE(fileExists(queue(*base) + "7.wrk"));
  EXPECT_TRUE(fileExists(queue(*base) + "failed/7.wrk"));
  EXPECT_TRUE(fileExists(queue(*base) + "failed/7.txt"));
}

TEST_F(TavlinkSend, LockedOrIncompleteEntriesWaitForTheNextRun) {
  auto base = site();
  writeQueueEntry(queue(*base), 8, queuedMessage("5001", "x@example.com", false), kSender,
                  {"x@example.com"});
  // Only the text so far: the composer has not renamed the work file yet.
  writeFile(queue(*base) + "9.txt", queuedMessage("5002", "y@example.com", false));
  writeFile(queue(*base) + "9.wrk.tmp", "example.com\r\n");
  // Opened for writing too, because fcntl grants F_WRLCK only on a descriptor that may write.
  int fd = open((queue(*base) + "8.wrk").c_str(), O_RDWR);
  // The zeroed l_start and l_len, together with SEEK_SET, make the lock cover the whole file
  // whatever its length.
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  // The lock belongs to this process, so the tavlink program run below finds it held by another.
  // Closing any descriptor of 8.wrk in this process would drop it, so the file must not be read
  // here before close(fd).
  ASSERT_EQ(fcntl(fd, F_SETLK, &lock), 0);
  ProgramResult locked = base->run("link/tavlink", {"send"});
  EXPECT_EQ(locked.exitCode, 0);
  EXPECT_NE(locked.err.find("queue entry 8 is in use; left for the next run"), std::string::npos)
      << locked.err;
  EXPECT_TRUE(sink_->mails().empty());
  close(fd);
  ASSERT_EQ(base->run("link/tavlink", {"send"}).exitCode, 0);
  // The one mail is entry 8's. Entry 9 still has no work file under its final name and is passed
  // over again.
  EXPECT_EQ(sink_->mails().size(), 1u);
  EXPECT_FALSE(fileExists(queue(*base) + "8.wrk"));
  EXPECT_TRUE(fileExists(queue(*base) + "9.txt"));
}

}  // namespace
}  // namespace tavik::testing
