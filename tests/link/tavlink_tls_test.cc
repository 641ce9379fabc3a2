// tavlink over TLS: NNTPS through stunnel and STARTTLS from INN itself, each
// accepted only with the test's CA and for the name in the certificate.

#include <gtest/gtest.h>

#include "tests/support/inn_server.h"
#include "tests/link/link_site.h"
#include "tests/link/tls_peer.h"
#include "tests/support/batch_generator.h"
#include "tests/support/news_base.h"

namespace tavik::testing {
namespace {

// One way of connecting and what must come of it. The refusal is looked for as a part of what
// tavlink writes to stderr, so it need not be the whole message.
struct TlsCase {
  const char* name;
  const char* mode;  // NntpTls
  const char* host;
  bool withCa;
  const char* refusal;  // empty: the fetch succeeds
};

class TavlinkTls : public ::testing::TestWithParam<TlsCase> {};

TEST_P(TavlinkTls, VerifiesCertificateAndName) {
  const TlsCase& c = GetParam();
  std::string why = InnServer::unavailableReason();
  if (why.empty()) why = Stunnel::unavailableReason();
  if (!why.empty()) GTEST_SKIP() << why;
  TestCertificates certificates;
  ASSERT_TRUE(certificates.made());
  // INN gets the certificate for its own STARTTLS; in the nntps cases stunnel presents the same
  // one, so both modes are judged by the same name and CA.
  InnOptions options;
  options.certFile = certificates.certFile();
  options.keyFile = certificates.keyFile();
  InnServer inn(options);
  ASSERT_TRUE(inn.running()) << inn.error();
  ArticleOptions articles;
  articles.count = 3;
  // Without cross-posts and unknown groups, three articles made are exactly three to fetch.
  articles.crossPostRate = 0;
  articles.unknownGroupRate = 0;
  std::vector<std::string> texts;
  for (const GeneratedArticle& article : generateArticles(articles)) texts.push_back(article.text);
  ASSERT_TRUE(inn.feed(texts)) << inn.error();

  std::unique_ptr<Stunnel> tunnel;
  LinkSettings settings;
  settings.tls = c.mode;
  settings.server = c.host;
  settings.port = inn.port();
  // The tunnel is declared outside this block because it has to live until the fetch is over.
  if (std::string(c.mode) == "nntps") {
    tunnel = std::make_unique<Stunnel>(certificates, inn.port());
    ASSERT_TRUE(tunnel->running());
    settings.port = tunnel->port();
  }
  if (c.withCa) settings.caFile = certificates.caFile();
  NewsBase base({{"misc.test", "misct"}}, true, linkIni(settings));
  ProgramResult fetch = base.run("link/tavlink", {"fetch"});
  if (std::string(c.refusal).empty()) {
    ASSERT_EQ(fetch.exitCode, 0) << fetch.err;
    EXPECT_EQ(batchArticles(base.newsDir()).size(), 3u);
  } else {
    // A refused certificate must end the run before any article is stored.
    EXPECT_EQ(fetch.exitCode, 1);
    EXPECT_NE(fetch.err.find(c.refusal), std::string::npos) << fetch.err;
    EXPECT_TRUE(batchArticles(base.newsDir()).empty());
  }
}

// Each mode gets a good case, one without the CA and one with a wrong name. The certificate names
// only localhost, so connecting by address must fail although the CA is known. The names become
// test names, which allow only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Modes, TavlinkTls,
    ::testing::Values(
        TlsCase{"NntpsTrusted", "nntps", "localhost", true, ""},
        TlsCase{"NntpsUnknownCa", "nntps", "localhost", false, "certificate not accepted"},
        TlsCase{"NntpsWrongName", "nntps", "127.0.0.1", true, "address mismatch"},
        TlsCase{"StartTlsTrusted", "starttls", "localhost", true, ""},
        TlsCase{"StartTlsUnknownCa", "starttls", "localhost", false, "certificate not accepted"},
        TlsCase{"StartTlsWrongName", "starttls", "127.0.0.1", true, "address mismatch"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavik::testing
