// tavlink against servers that lie, stall, trickle or send what cannot be
// filed: nothing is lost for good, nothing never stored is marked done,
// nothing raw reaches the terminal or the log.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "tests/link/link_site.h"
#include "tests/link/scripted_news.h"
#include "tests/link/scripted_server.h"
#include "tests/link/tls_peer.h"
#include "tests/support/news_base.h"

namespace tavik::testing {
namespace {

const std::vector<Group> kGroups = {{"misc.test", "misct"}, {"comp.test", "compt"}};

constexpr std::size_t kMaxArticle = 16777215;
constexpr std::size_t kMaxLine = 1024 * 1024;

NewsBase siteFor(int port, const LinkSettings& given = {}) {
  LinkSettings settings = given;
  settings.port = port;
  return NewsBase(kGroups, true, linkIni(settings));
}

// pace: TAVIK_READ_PACE, for the tests of a server too slow; the others
// keep the real limits, so that a busy machine cannot make them fail.
ProgramResult fetch(const NewsBase& base, const char* pace = nullptr) {
  ProgramOptions options;
  if (pace) options.environment = {{"TAVIK_READ_PACE", pace}};
  return base.run("link/tavlink", {"fetch"}, options);
}

// Every batch tavlink left, as one text.
std::string batchBytes(const NewsBase& base) {
  std::string all;
  for (const auto& entry : std::filesystem::directory_iterator(base.newsDir())) {
    all += readFile(entry.path().string());
  }
  return all;
}

std::vector<std::string> stored(std::initializer_list<std::pair<int, const char*>> articles) {
  std::vector<std::string> texts;
  for (const auto& [n, group] : articles) texts.push_back(storedArticle(n, group));
  return texts;
}

// An article whose header and body are stored as exactly size bytes.
std::string servedOfSize(std::size_t size, const std::string& id) {
  std::string header = "Path: x\r\nNewsgroups: misc.test\r\nMessage-ID: " + id + "\r\n\r\n";
  std::size_t storedHeader = lfOnly(header).size();
  std::string body;
  const std::string line = std::string(999, 'b') + "\r\n";  // 1000 bytes stored
  std::size_t left = size - storedHeader;
  for (; left >= 1000; left -= 1000) body += line;
  if (left > 0) body += std::string(left - 1, 'b') + "\r\n";
  return header + body;
}

struct LeftOutCase {
  const char* name;
  ScriptedServer::Answer second;  // misc.test's article 2
  const char* log;                // empty: nothing is logged
};

class TavlinkLeftOut : public ::testing::TestWithParam<LeftOutCase> {};

// An article that cannot be taken is logged and passed like one the server
// does not have; the fetch goes on with the next, and the next group.
TEST_P(TavlinkLeftOut, IsPassedByTheMarkAndTheFetchGoesOn) {
  const LeftOutCase& c = GetParam();
  ScriptedServer server("200 scripted\r\n", newsScript({{"ARTICLE 2", c.second}}));
  NewsBase base = siteFor(server.port());
  ProgramResult result = fetch(base);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  std::string log = readFile(base.baseDir() + "tavlink.log");
  if (std::string(c.log).empty()) {
    EXPECT_EQ(result.err, "");
  } else {
    EXPECT_EQ(result.err, std::string("tavlink: ") + c.log + "\n");
    EXPECT_NE(log.find(c.log), std::string::npos) << log;
  }
  // comp.test has its own article 2: only misc.test's was answered so.
  EXPECT_EQ(batchArticles(base.newsDir()), stored({{1, "misc.test"},
                                                   {3, "misc.test"},
                                                   {1, "comp.test"},
                                                   {2, "comp.test"},
                                                   {3, "comp.test"}}));
  EXPECT_EQ(batchBytes(base).find("#! rnews 0\n"), std::string::npos);
  EXPECT_EQ(readFile(base.baseDir() + "tavlink.marks"),
            "127.0.0.1 comp.test 3\r\n127.0.0.1 misc.test 3\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, TavlinkLeftOut,
    ::testing::Values(LeftOutCase{"NoSuchArticle", {"423 no such article\r\n"}, ""},
                      LeftOutCase{"NoSuchMessageId", {"430 no such article\r\n"}, ""},
                      LeftOutCase{"EmptyArticle",
                                  {"220 2 <n2@example.org>\r\n.\r\n"},
                                  "misc.test 2: empty article, left out"},
                      LeftOutCase{
                          "LineOverTheLimit",
                          {"220 2 <n2@example.org>\r\nPath: x\r\nSubject: " +
                           std::string(kMaxLine, 's') + "\r\n\r\nbody\r\n.\r\n"},
                          "misc.test 2: article with a line of more than 1048576 bytes, left out"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TavlinkHostile, ArticleOfTheSizeLimitIsTaken) {
  std::string big = servedOfSize(kMaxArticle, "<big@example.org>");
  ScriptedServer server(
      "200 scripted\r\n",
      newsScript({{"ARTICLE 2", {"220 2 <big@example.org>\r\n" + big + ".\r\n"}}}));
  NewsBase base = siteFor(server.port());
  ProgramResult result = fetch(base);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::vector<std::string> articles = batchArticles(base.newsDir());
  ASSERT_EQ(articles.size(), 6u);
  EXPECT_EQ(articles[1].size(), kMaxArticle);
  EXPECT_TRUE(articles[1] == lfOnly(big));
}

// An article without end is cut off at the size limit: it is left out, the
// mark passes it so that the next run goes on after it, and the connection,
// out of step now, is given up.
TEST(TavlinkHostile, ArticleWithoutEndIsCutOffAtTheSizeLimit) {
  ScriptedServer::Answer endless{"220 2 <n2@example.org>\r\nPath: x\r\n\r\n"};
  endless.hold = true;
  endless.repeat = std::string(1000, 'x') + "\r\n";
  ScriptedServer server("200 scripted\r\n", newsScript({{"ARTICLE 2", endless}}));
  NewsBase base = siteFor(server.port());
  ProgramResult result = fetch(base);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err,
            "tavlink: misc.test 2: article of more than 16777215 bytes, left out\n"
            "tavlink: the server sent an article of more than 16777215 bytes - connection given "
            "up\n");
  EXPECT_EQ(batchArticles(base.newsDir()), stored({{1, "misc.test"}}));
  EXPECT_EQ(readFile(base.baseDir() + "tavlink.marks"), "127.0.0.1 misc.test 2\r\n");

  ScriptedServer fair("200 scripted\r\n", newsScript());
  std::string ini = readFile(base.root() + "tavik.ini");
  // tavik.ini is LF text once a program has written it back.
  std::string port = "NntpPort = " + std::to_string(server.port());
  const std::size_t at = ini.find(port);
  ASSERT_NE(at, std::string::npos) << ini;
  ini.replace(at, port.size(), "NntpPort = " + std::to_string(fair.port()));
  writeFile(base.root() + "tavik.ini", ini);
  ProgramResult next = fetch(base);
  EXPECT_EQ(next.exitCode, 0) << next.err;
  std::vector<std::string> all = batchArticles(base.newsDir());
  std::vector<std::string> expected = stored(
      {{1, "misc.test"}, {3, "misc.test"}, {1, "comp.test"}, {2, "comp.test"}, {3, "comp.test"}});
  EXPECT_EQ(std::multiset<std::string>(all.begin(), all.end()),
            std::multiset<std::string>(expected.begin(), expected.end()));
}

// Duplicates are told by the article's own Message-ID: a server that puts
// one placeholder into every status line loses nothing, and a cross-post
// met again under another status-line id is still fetched once.
TEST(TavlinkHostile, DuplicatesAreToldByTheArticlesOwnMessageId) {
  auto group = std::make_shared<std::string>();
  auto news = newsScript();
  ScriptedServer server("200 scripted\r\n", [news, group](const std::string& command) {
    if (command.rfind("GROUP ", 0) == 0) *group = command.substr(6);
    if (command.rfind("ARTICLE ", 0) != 0) return news(command);
    long n = std::strtol(command.c_str() + 8, nullptr, 10);
    // comp.test 2 is misc.test 1 cross-posted, under another status-line id.
    std::string text =
        *group == "comp.test" && n == 2 ? servedArticle(1) : servedArticle(n, *group);
    std::string id = *group == "comp.test" && n == 2 ? "<other@example.org>" : "<same@example.org>";
    return ScriptedServer::Answer{"220 " + std::to_string(n) + " " + id + "\r\n" + text + ".\r\n"};
  });
  NewsBase base = siteFor(server.port());
  ProgramResult result = fetch(base);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(batchArticles(base.newsDir()), stored({{1, "misc.test"},
                                                   {2, "misc.test"},
                                                   {3, "misc.test"},
                                                   {1, "comp.test"},
                                                   {3, "comp.test"}}));
  EXPECT_EQ(readFile(base.baseDir() + "tavlink.marks"),
            "127.0.0.1 comp.test 3\r\n127.0.0.1 misc.test 3\r\n");
}

struct NumbersCase {
  const char* name;
  const char* reply;  // to GROUP misc.test
};

class TavlinkGroupNumbers : public ::testing::TestWithParam<NumbersCase> {};

// Numbers that cannot be used end that group's fetch with a message and
// leave its mark; the other groups are fetched.
TEST_P(TavlinkGroupNumbers, EndTheGroupsFetchAndLeaveItsMark) {
  const NumbersCase& c = GetParam();
  std::string reply = std::string(c.reply) + "\r\n";
  ScriptedServer server("200 scripted\r\n", newsScript({{"GROUP misc.test", {reply}}}));
  NewsBase base = siteFor(server.port());
  // A mark past the numbers' range is a line that does not parse: comp.test
  // counts as never fetched.
  writeFile(base.baseDir() + "tavlink.marks",
            "127.0.0.1 misc.test 1\r\n127.0.0.1 comp.test 99999999999999999999\r\n");
  ProgramResult result = fetch(base);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "tavlink: misc.test: the server's article numbers cannot be used (" +
                            std::string(c.reply) + "); left as it is\n");
  EXPECT_EQ(batchArticles(base.newsDir()),
            stored({{1, "comp.test"}, {2, "comp.test"}, {3, "comp.test"}}));
  EXPECT_EQ(readFile(base.baseDir() + "tavlink.marks"),
            "127.0.0.1 comp.test 3\r\n127.0.0.1 misc.test 1\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Replies, TavlinkGroupNumbers,
    ::testing::Values(NumbersCase{"HighOverflows", "211 5 1 99999999999999999999 misc.test"},
                      NumbersCase{"HighPastTheRange", "211 5 1 2147483648 misc.test"},
                      NumbersCase{"CountOverflows", "211 99999999999999999999 1 3 misc.test"},
                      NumbersCase{"NegativeLow", "211 3 -1 3 misc.test"},
                      NumbersCase{"NotANumber", "211 3 1 3x misc.test"},
                      NumbersCase{"MissingHigh", "211 3 1"}),
    [](const auto& info) { return std::string(info.param.name); });

struct EscapeCase {
  const char* name;
  std::string greeting;
  std::map<std::string, ScriptedServer::Answer> answers;
  std::string shown;  // the line on standard error, escaped
};

class TavlinkEscapes : public ::testing::TestWithParam<EscapeCase> {};

// Server text reaches the terminal and the log only escaped, C1 controls
// (raw and in UTF-8) included.
TEST_P(TavlinkEscapes, ServerTextIsShownEscaped) {
  const EscapeCase& c = GetParam();
  ScriptedServer server(c.greeting, newsScript(c.answers));
  NewsBase base = siteFor(server.port());
  ProgramResult result = fetch(base);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("tavlink: " + c.shown + "\n"), std::string::npos) << result.err;
  std::string log = readFile(base.baseDir() + "tavlink.log");
  EXPECT_NE(log.find(c.shown), std::string::npos) << log;
  for (const std::string& text : {result.err, log}) {
    for (char raw : {'\x1b', '\x07', '\x9b'}) {
      EXPECT_EQ(text.find(raw), std::string::npos) << static_cast<int>(raw) << " in " << text;
    }
  }
}

const std::string kHostile =
    "\x1b]0;owned\x07\x9b"
    "2J\xc2\x9b"
    "31m";
const std::string kShown = "\\x1b]0;owned\\x07\\x9b2J\\xc2\\x9b31m";

INSTANTIATE_TEST_SUITE_P(
    Places, TavlinkEscapes,
    ::testing::Values(EscapeCase{"Greeting",
                                 "502 " + kHostile + "\r\n",
                                 {},
                                 "the server does not serve readers: 502 " + kShown},
                      EscapeCase{"ArticleReply",
                                 "200 ok\r\n",
                                 {{"ARTICLE 2", {"403 " + kHostile + "\r\n"}}},
                                 "misc.test 2: unexpected reply to ARTICLE: 403 " + kShown},
                      EscapeCase{
                          "GroupReply",
                          "200 ok\r\n",
                          {{"GROUP misc.test", {"211 3 1 " + kHostile + "\r\n"}}},
                          "misc.test: the server's article numbers cannot be used (211 3 1 " +
                              kShown + "); left as it is"},
                      EscapeCase{"MalformedReply",
                                 "200 ok\r\n",
                                 {{"ARTICLE 2", {kHostile + "\r\n"}}},
                                 "the server sent a malformed reply: " + kShown}),
    [](const auto& info) { return std::string(info.param.name); });

// The slow rule looks at the rate, not at the time alone: a large article on
// a fair line is taken though it takes longer than the grace time.
TEST(TavlinkHostile, LargeArticleAtAFairRateIsTaken) {
  std::string large = servedOfSize(100000, "<large@example.org>");
  ScriptedServer::Answer paced{"220 2 <large@example.org>\r\n" + large + ".\r\n"};
  paced.piece = 5000;
  paced.pauseMs = 10;  // 500 KB a second, 200 ms in all
  ScriptedServer server("200 scripted\r\n", newsScript({{"ARTICLE 2", paced}}));
  NewsBase base = siteFor(server.port());
  // A grace time of 50 ms; the idle limit stays far from the pauses.
  ProgramResult result = fetch(base, "5000:50:10240");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::vector<std::string> articles = batchArticles(base.newsDir());
  ASSERT_EQ(articles.size(), 6u);
  EXPECT_EQ(articles[1], lfOnly(large));
}

// Through TLS the deadlines hold as well: every byte of the TLS layer goes
// through the paced socket.
TEST(TavlinkHostile, TricklingServerBehindTlsIsGivenUp) {
  if (std::string why = Stunnel::unavailableReason(); !why.empty()) GTEST_SKIP() << why;
  TestCertificates certificates;
  ASSERT_TRUE(certificates.made());
  ScriptedServer::Answer trickle{"220 2 <n2@example.org>\r\n"};
  trickle.hold = true;
  trickle.repeat = "Path: x\r\n";
  trickle.pauseMs = 20;
  ScriptedServer server("200 scripted\r\n", newsScript({{"ARTICLE 2", trickle}}));
  Stunnel tunnel(certificates, server.port());
  ASSERT_TRUE(tunnel.running());
  LinkSettings settings;
  settings.tls = "nntps";
  settings.server = "localhost";
  settings.caFile = certificates.caFile();
  NewsBase base = siteFor(tunnel.port(), settings);
  ProgramResult result = fetch(base, kQuickPace);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("tavlink: Server localhost too slow - given up\n"), std::string::npos)
      << result.err;
  EXPECT_EQ(batchArticles(base.newsDir()), stored({{1, "misc.test"}}));
  EXPECT_EQ(readFile(base.baseDir() + "tavlink.marks"), "localhost misc.test 1\r\n");
}

}  // namespace
}  // namespace tavik::testing
