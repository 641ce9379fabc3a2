// A follow-up written in the reader travels the whole road: the queue,
// tavlink send to a private INN on loopback, tavlink fetch, a batch and
// tavbatch, back into its group.

#include <memory>
#include <string>
#include <vector>

#include "tests/support/inn_server.h"
#include "tests/reader_app/compose_fixture.h"
#include "tests/support/run_program.h"

namespace tavik::testing {
namespace {

class ComposeRoundTrip : public ComposeTest {
 protected:
  void SetUp() override {
    std::string why = InnServer::unavailableReason();
    if (!why.empty()) GTEST_SKIP() << why;
    ComposeTest::SetUp();
    inn_ = std::make_unique<InnServer>();
    ASSERT_TRUE(inn_->running()) << inn_->error();
  }

  std::unique_ptr<InnServer> inn_;
};

std::string lfOnlyText(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\n");
  return text;
}

// The value of a header line in an article, "" when it has none.
std::string headerOf(const std::string& article, const std::string& name) {
  std::size_t end = article.find("\n\n");
  std::string head = "\n" + article.substr(0, end);
  std::size_t at = head.find("\n" + name + ": ");
  if (at == std::string::npos) return "";
  std::size_t start = at + name.size() + 3;
  return head.substr(start, head.find('\n', start) - start);
}

TEST_F(ComposeRoundTrip, FollowUpComesBackIntoItsGroupWithItsMessageId) {
  // The gateway address is ServerName@NewsServer; the server tavlink talks
  // to is the private one.
  makeNews("ServerName = mail2news\r\nNntpServer = 127.0.0.1\r\nNntpPort = " +
           std::to_string(inn_->port()) +
           "\r\nNntpTls = none\r\nNntpAuthFile = /nonexistent/tavlink-netrc\r\n"
           "Sendmail = /bin/false\r\n");
  editorScript("printf 'Round trip answer.\\n' >> \"$1\"\n");
  startApp();
  // "Other", which has no Distribution: the server takes no "local" one.
  for (int i = 0; i < 2; ++i) term().key(kKeyDown);
  term().key(kKeyEnter);
  term().key(kKeyDown);
  term().key(kKeyEnter);
  term().key(keyOf("AltC"));
  confirmQuoteAndHeader();
  run();
  stopApp();
  ASSERT_EQ(queueFiles(), (std::vector<std::string>{"2.txt", "2.wrk", "sequence.seq"}));
  std::string queuedText = queued("2.txt");
  std::string id = headerOf(lfOnlyText(queuedText), "Message-ID");
  ASSERT_FALSE(id.empty()) << queuedText;

  ProgramResult sent = base().run("link/tavlink", {"send"});
  ASSERT_EQ(sent.exitCode, 0) << sent.out << sent.err;
  EXPECT_EQ(queueFiles(), std::vector<std::string>{"sequence.seq"}) << sent.err;
  std::vector<std::string> posted = inn_->articles("misc.test");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(headerOf(posted[0], "Message-ID"), id);

  ProgramResult fetched = base().run("link/tavlink", {"fetch"});
  ASSERT_EQ(fetched.exitCode, 0) << fetched.out << fetched.err;
  ProgramResult filed = base().run("batch/tavbatch");
  ASSERT_EQ(filed.exitCode, 0) << filed.out << filed.err;
  std::string group = lfOnlyText(readFile(base().groupFile("misctest")));
  std::size_t at = group.find("Message-ID: " + id);
  ASSERT_NE(at, std::string::npos) << group;
  EXPECT_EQ(group.find("Message-ID: " + id, at + 1), std::string::npos) << "filed once";
  // The filed article, from the end of the one before it.
  std::size_t start = group.rfind("@@@@END", at);
  std::string article = group.substr(start == std::string::npos ? 0 : group.find('\n', start) + 1);
  article = article.substr(0, article.find("@@@@END"));
  EXPECT_NE(headerOf(article, "References").find("<o1@example.org>"), std::string::npos) << article;
  EXPECT_NE(article.find("\n> Other text.\nRound trip answer.\n"), std::string::npos) << article;
}

}  // namespace
}  // namespace tavik::testing
