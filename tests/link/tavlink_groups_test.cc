// tavlink groups against the private INN: every group the server carries,
// its count and description, sorted in byte order, and nothing else on
// standard output.

#include <gtest/gtest.h>

#include "link/group_lister.h"
#include "tests/link/link_site.h"
#include "tests/support/batch_generator.h"
#include "tests/support/inn_server.h"
#include "tests/support/news_base.h"

namespace tavik::testing {
namespace {

// Runs tavlink's groups command against a private INN and compares standard output whole, so that
// a stray line or a wrong order fails. The second test needs no server: it hands single active
// lines to parseServerActiveLine and a forged group to groupLine, the two ends between which
// server text becomes output.
TEST(TavlinkGroups, ListsWhatTheServerCarries) {
  std::string why = InnServer::unavailableReason();
  if (!why.empty()) GTEST_SKIP() << why;
  // 4 + 70 = 74 characters; such a name is still listed, but marked as too long to add.
  const std::string longName = "alt." + std::string(70, 'l');
  InnOptions options;
  options.groups = {"misc.test", "comp.lang.c", "Comp.Upper", longName};
  InnServer inn(options);
  ASSERT_TRUE(inn.running()) << inn.error();
  ArticleOptions articles;
  articles.count = 3;
  articles.crossPostRate = 0;
  articles.unknownGroupRate = 0;
  std::vector<std::string> texts;
  for (const GeneratedArticle& article : generateArticles(articles)) texts.push_back(article.text);
  ASSERT_TRUE(inn.feed(texts)) << inn.error();
  LinkSettings settings;
  settings.port = inn.port();
  NewsBase base({}, true, linkIni(settings));

  ProgramResult all = base.run("link/tavlink", {"groups"});
  ASSERT_EQ(all.exitCode, 0) << all.err;
  // Byte order puts the capital C (0x43) before the small letters (0x61 and up). The control
  // groups and junk have no description, so their lines end after the count.
  EXPECT_EQ(all.out,
            "Comp.Upper 0 test group\n" + longName + " 0 (too long to add) test group\n"
            "comp.lang.c 0 test group\ncontrol 0\ncontrol.cancel 0\njunk 0\nmisc.test 3 test group\n");

  ProgramResult some = base.run("link/tavlink", {"groups", "comp.*"});
  ASSERT_EQ(some.exitCode, 0) << some.err;
  EXPECT_EQ(some.out, "comp.lang.c 0 test group\n");

  // A pattern that matches nothing is no error: exit code 0 and empty output.
  ProgramResult none = base.run("link/tavlink", {"groups", "no.such.*"});
  EXPECT_EQ(none.exitCode, 0) << none.err;
  EXPECT_EQ(none.out, "");
}

TEST(TavlinkGroups, ServerTextIsCheckedAndEscaped) {
  struct Case {
    const char* line;
    bool parses;
    long long count;
  } cases[] = {
      {"misc.test 0000000010 0000000001 y", true, 10},
      {"misc.test 0000000000 0000000001 y", true, 0},
      {"misc.test 99999999999999999999 1 y", false, 0},
      {"misc.test -5 1 y", false, 0},
      {"misc.test", false, 0},
  };
  // High 10 with low 1 counts 10, high 0 with low 1 counts 0. Twenty nines do not fit a long long
  // and must be refused, not wrapped.
  for (const Case& c : cases) {
    ServerGroup group;
    EXPECT_EQ(parseServerActiveLine(c.line, &group), c.parses) << c.line;
    if (c.parses) {
      EXPECT_EQ(group.count, c.count) << c.line;
    }
  }
  ServerGroup forged{"evil\x1b[2J", 1, "owned\x1b]0;x\x07"};
  std::string line = groupLine(forged);
  EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
  EXPECT_EQ(line.find('\x07'), std::string::npos) << line;
}

}  // namespace
}  // namespace tavik::testing
