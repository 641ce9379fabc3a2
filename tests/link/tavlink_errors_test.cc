// tavlink's failures: each a clear one-line error and exit code 1, with
// everything complete kept and nothing half-written left in NewsDir.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/link/link_site.h"
#include "tests/link/scripted_news.h"
#include "tests/link/scripted_server.h"
#include "tests/support/inn_server.h"
#include "tests/support/news_base.h"

namespace tavik::testing {
namespace {

// The only group of the sites here, so the marks and article counts below are those of misc.test.
const std::vector<Group> kGroups = {{"misc.test", "misct"}};

// A server holding articles 1 to 3 of misc.test, whose answer to ARTICLE 2
// is given.
ScriptedServer::Script serverWith(ScriptedServer::Answer second) {
  // The key is the whole command line, so articles 1 and 3 keep the answers of newsScript.
  return newsScript({{"ARTICLE 2", second}});
}

// By default the credentials path names no file, so most tests run without a login.
NewsBase siteFor(int port, const std::string& authFile = "/nonexistent/tavlink-netrc") {
  LinkSettings settings;
  settings.port = port;
  settings.authFile = authFile;
  return NewsBase(kGroups, true, linkIni(settings));
}

// One fault: what the server answers to ARTICLE 2, and the error expected after "tavlink: " up to
// the end of its line.
struct BreakCase {
  const char* name;
  ScriptedServer::Answer second;
  const char* error;
};

class TavlinkBreak : public ::testing::TestWithParam<BreakCase> {};

// Whatever the server does at article 2, article 1 is kept and the mark
// stays before 2: only a batch on the disk or the server's word that it has
// no such article moves it.
TEST_P(TavlinkBreak, KeepsWhatWasCompleteAndStops) {
  const BreakCase& c = GetParam();
  ScriptedServer server("200 scripted\r\n", serverWith(c.second));
  // The server comes first, because the settings need the port it was given.
  NewsBase base = siteFor(server.port());
  // Short deadlines only where the server stalls or trickles: the other
  // cases must not depend on the machine's speed.
  ProgramOptions options;
  if (c.second.hold) options.environment = {{"TAVIK_READ_PACE", kQuickPace}};
  ProgramResult fetch = base.run("link/tavlink", {"fetch"}, options);
  EXPECT_EQ(fetch.exitCode, 1);
  // With the LF included, the error must end exactly there; text added after it fails the case.
  EXPECT_NE(fetch.err.find(std::string("tavlink: ") + c.error + "\n"), std::string::npos)
      << fetch.err;
  // Article 1 is safe in a finished batch, and its mark says so.
  std::vector<std::string> fetched = batchArticles(base.newsDir());
  // Exactly one article: neither the broken part of article 2 nor article 3 may be in a batch. The
  // assertion also guards the access to fetched[0].
  ASSERT_EQ(fetched.size(), 1u);
  EXPECT_EQ(fetched[0], storedArticle(1));
  // The whole file is compared: server, group and the last number done, with CR LF.
  EXPECT_EQ(readFile(base.baseDir() + "tavlink.marks"), "127.0.0.1 misc.test 1\r\n");
}

// An answer after which the server reads no more commands. bytes go out once, then repeat every
// pauseMs, or nothing more if repeat is empty, until the client hangs up or the server's own limit
// on holding ends.
ScriptedServer::Answer held(std::string bytes, std::string repeat = "", int pauseMs = 0) {
  ScriptedServer::Answer answer{std::move(bytes)};
  answer.hold = true;
  answer.repeat = std::move(repeat);
  answer.pauseMs = pauseMs;
  return answer;
}

// A true after the bytes makes the server hang up. ClosedBeforeTheEndLine sends only whole lines,
// but without the final "." the article is still incomplete. In NumberPastTheRange the number is 2
// to the power of 64 plus 2, which would wrap round to the expected 2 if overflow went unnoticed.
// TricklesTheArticle sends 9 bytes every 20 ms, so the 300 ms idle limit is not reached; but after
// 200 ms about 90 bytes have come where 10240 a second asks for 2048. The names become test names,
// so they must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Faults, TavlinkBreak,
    ::testing::Values(
        BreakCase{"ClosedMidArticle",
                  {"220 2 <n2@example.org>\r\nPath: x\r\nSubject: half", true},
                  "the server closed the connection"},
        BreakCase{"ClosedBeforeTheEndLine",
                  {"220 2 <n2@example.org>\r\nPath: x\r\n\r\nbody\r\n", true},
                  "the server closed the connection"},
        BreakCase{"OverLongStatusLine",
                  {std::string(4096, '2') + "\r\n"},
                  "the server sent an over-long line"},
        BreakCase{"GarbageReply", {"hello\r\n", false}, "the server sent a malformed reply: hello"},
        BreakCase{"ServerFault",
                  {"403 internal fault\r\n"},
                  "misc.test 2: unexpected reply to ARTICLE: 403 internal fault"},
        BreakCase{"ServiceEndsAndCloses",
                  {"400 service discontinued\r\n", true},
                  "misc.test 2: unexpected reply to ARTICLE: 400 service discontinued"},
        BreakCase{"PermanentRefusal",
                  {"502 not for you\r\n"},
                  "misc.test 2: unexpected reply to ARTICLE: 502 not for you"},
        BreakCase{"AnotherArticleNumber",
                  {"220 3 <n3@example.org>\r\n" + servedArticle(3) + ".\r\n"},
                  "misc.test 2: the server answered with another article (220 3 <n3@example.org>)"},
        BreakCase{"NumberPastTheRange",
                  {"220 18446744073709551618 <n2@example.org>\r\n" + servedArticle(2) + ".\r\n"},
                  "misc.test 2: the server answered with another article (220 "
                  "18446744073709551618 <n2@example.org>)"},
        BreakCase{"NoAnswerAtAll", held(""), "Server 127.0.0.1 too slow - given up"},
        BreakCase{"StallsInTheArticle", held("220 2 <n2@example.org>\r\nPath: x\r\n"),
                  "Server 127.0.0.1 too slow - given up"},
        // 450 bytes a second, never a pause the idle limit would catch.
        BreakCase{"TricklesTheArticle", held("220 2 <n2@example.org>\r\n", "Path: x\r\n", 20),
                  "Server 127.0.0.1 too slow - given up"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TavlinkErrors, KilledFetchLeavesNoHiddenBatchForLong) {
  // The 423 for article 2 is no error, so this fetch runs to its end and exits with 0.
  ScriptedServer server("200 scripted\r\n", serverWith({"423 gone\r\n"}));
  NewsBase base = siteFor(server.port());
  // One left by a process that is gone, one by a live one (this test).
  writeFile(base.newsDir() + ".tavlink-999999999.tmp", "#! rnews 10\n");
  std::string live = ".tavlink-" + std::to_string(getpid()) + ".tmp";
  writeFile(base.newsDir() + live, "#! rnews 10\n");
  ProgramResult fetch = base.run("link/tavlink", {"fetch"});
  EXPECT_EQ(fetch.exitCode, 0) << fetch.err;
  // The number in the file name makes the difference. 999999999 is above the largest process ID
  // Linux gives out, 4194304, so no process has it, while this test's own process is alive
  // throughout the fetch.
  EXPECT_FALSE(fileExists(base.newsDir() + ".tavlink-999999999.tmp"));
  EXPECT_TRUE(fileExists(base.newsDir() + live));
}

TEST(TavlinkErrors, CommandLine) {
  NewsBase base = siteFor(freePort());
  // Kept for the comparison below: --version and --help must leave tavik.ini byte for byte as it
  // was.
  std::string ini = readFile(base.root() + "tavik.ini");
  ProgramResult version = base.run("link/tavlink", {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "Tavlink 1.0 - fetch news and send the queue\n");
  ProgramResult help = base.run("link/tavlink", {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("Usage: tavlink [-v] [send | news | mail | fetch | groups [PATTERN]]"), std::string::npos);
  EXPECT_EQ(readFile(base.root() + "tavik.ini"), ini) << "--help and --version read no settings";
  ProgramResult wrong = base.run("link/tavlink", {"fetsh"});
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_NE(wrong.err.find("tavlink: unknown argument fetsh"), std::string::npos);
  // A bad setting is reported on standard output, unlike the unknown argument above, which goes to
  // standard error.
  NewsBase bad({}, true, "NntpTls = maybe\r\n");
  ProgramResult tls = bad.run("link/tavlink", {"fetch"});
  EXPECT_EQ(tls.exitCode, 1);
  EXPECT_NE(tls.out.find("Invalid value for NntpTls in tavik.ini"), std::string::npos);
  EXPECT_NE(tls.out.find("Please run tavsetup"), std::string::npos);
}

TEST(TavlinkErrors, PlainTextOnlyWhenTheSettingSaysSo) {
  // The default is STARTTLS; a server without it is not used in plain text.
  auto script = serverWith({"423 gone\r\n"});
  // newsScript alone would answer STARTTLS with 500. The wrapper makes it a 502, whose text the
  // error must quote, and passes every other command on.
  ScriptedServer server("200 scripted\r\n", [script](const std::string& command) {
    if (command == "STARTTLS") return ScriptedServer::Answer{"502 no TLS here\r\n"};
    return script(command);
  });
  LinkSettings settings;
  settings.port = server.port();
  settings.tls = "starttls";
  NewsBase base(kGroups, true, linkIni(settings));
  ProgramResult fetch = base.run("link/tavlink", {"-v", "fetch"});
  EXPECT_EQ(fetch.exitCode, 1);
  EXPECT_NE(fetch.err.find("tavlink: the server does not offer STARTTLS: 502 no TLS here\n"),
            std::string::npos)
      << fetch.err;
  // The script would have served articles 1 and 3 to a client that went on in plain text, so an
  // empty NewsDir shows that this one stopped.
  EXPECT_TRUE(batchArticles(base.newsDir()).empty());
}

TEST(TavlinkErrors, VerboseFetchCountsPerGroupAndMissingArticlesAreSkipped) {
  ScriptedServer server("200 scripted\r\n", serverWith({"423 no such article\r\n"}));
  NewsBase base = siteFor(server.port());
  ProgramResult fetch = base.run("link/tavlink", {"-v", "fetch"});
  EXPECT_EQ(fetch.exitCode, 0) << fetch.err;
  // Articles 1 and 3 arrive and 2 is missing, so the count is 2 although the group's highest
  // number is 3.
  EXPECT_NE(fetch.out.find("misc.test: 2 articles\nfetched 2 articles\n"), std::string::npos)
      << fetch.out;
  EXPECT_EQ(batchArticles(base.newsDir()).size(), 2u);
  // The mark is the last number dealt with, not the number of articles: it passes the missing 2
  // and ends at 3.
  EXPECT_EQ(readFile(base.baseDir() + "tavlink.marks"), "127.0.0.1 misc.test 3\r\n");
}

TEST(TavlinkErrors, UnreachableServerIsOneLineAndExitCodeOne) {
  // No server is started on this port, so the connection is refused at once instead of timing out.
  int port = freePort();
  NewsBase base = siteFor(port);
  ProgramResult fetch = base.run("link/tavlink", {"fetch"});
  EXPECT_EQ(fetch.exitCode, 1);
  // All of standard error is compared, so a second line would fail the test.
  EXPECT_EQ(fetch.err, "tavlink: cannot reach 127.0.0.1 port " + std::to_string(port) +
                           ": Connection refused\n");
  const std::string log = readFile(base.baseDir() + "tavlink.log");
  EXPECT_NE(log.find("cannot reach 127.0.0.1"), std::string::npos);
  EXPECT_EQ(log.find('\r'), std::string::npos) << "LF text";
}

TEST(TavlinkErrors, CredentialsFileOthersCanReadIsRefused) {
  ScriptedServer server("200 scripted\r\n", serverWith({"423 gone\r\n"}));
  TempDir dir;
  writeFile(dir.file("netrc"), "machine 127.0.0.1 login me password secret\n");
  // 0644 lets the group and others read the file, which is enough for the refusal. The mode is set
  // here because it must not depend on the umask.
  chmod(dir.file("netrc").c_str(), 0644);
  NewsBase base = siteFor(server.port(), dir.file("netrc"));
  ProgramResult fetch = base.run("link/tavlink", {"fetch"});
  EXPECT_EQ(fetch.exitCode, 1);
  EXPECT_NE(fetch.err.find("may be read or changed by others; refused"), std::string::npos)
      << fetch.err;
  // The error may name the file but must not quote the password in it.
  EXPECT_EQ(fetch.err.find("secret"), std::string::npos);
}

// Runs fetches against a real INN server that asks for a login. Each test gets a server of its
// own, and is skipped where INN cannot run.
class TavlinkLogin : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip returns from SetUp and keeps the test body from running, so fetchWith does not meet
    // an empty inn_.
    if (std::string why = InnServer::unavailableReason(); !why.empty()) GTEST_SKIP() << why;
    InnOptions options;
    options.login = "reader";
    // The blank is deliberate: the netrc line has to quote this password, which tests the reading
    // of quotes.
    options.password = "right horse";
    inn_ = std::make_unique<InnServer>(options);
    ASSERT_TRUE(inn_->running()) << inn_->error();
  }
  // Each call writes the file afresh and builds a new site, so no marks or articles of an earlier
  // fetch can affect the next. The mode is 0600, since a file others can read would be refused
  // before any login.
  ProgramResult fetchWith(const std::string& netrc) {
    writeFile(dir_.file("netrc"), netrc);
    chmod(dir_.file("netrc").c_str(), 0600);
    NewsBase base = siteFor(inn_->port(), dir_.file("netrc"));
    return base.run("link/tavlink", {"fetch"});
  }
  std::unique_ptr<InnServer> inn_;
  TempDir dir_;
};

TEST_F(TavlinkLogin, RightPasswordFetchesWrongOneIsRefused) {
  // The first entry is for another machine and must be passed over; the second holds the quoted
  // password.
  ProgramResult right =
      fetchWith("machine other login x password y\nmachine 127.0.0.1 login reader password "
                "\"right horse\"\n");
  EXPECT_EQ(right.exitCode, 0) << right.err;
  ProgramResult wrong = fetchWith("machine 127.0.0.1 login reader password wrong\n");
  EXPECT_EQ(wrong.exitCode, 1);
  // 481 is the NNTP code for a rejected login. The text after it is the server's own and is left
  // unchecked.
  EXPECT_NE(wrong.err.find("tavlink: the server refused the login: 481"), std::string::npos)
      << wrong.err;
  EXPECT_EQ(wrong.err.find("wrong"), std::string::npos) << "the password is never shown";
  // An empty netrc has no entry for the server, so there is nothing to log in with and the fetch
  // fails when the server asks for it.
  ProgramResult none = fetchWith("");
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.err.find("the server wants a login"), std::string::npos) << none.err << none.out;
}

}  // namespace
}  // namespace tavik::testing
