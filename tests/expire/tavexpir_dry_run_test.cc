// tavexpir -n on a whole installation: no file changes and nothing is left
// behind, whatever the arguments ask for.

#include <gtest/gtest.h>

#include <map>

#include "tests/expire/expire_fixture.h"
#include "tests/support/tree_snapshot.h"

namespace tavik::testing {
namespace {

// Runs tavexpir with -n on a two-group news base that holds plenty to remove, and compares the
// whole directory tree before and after. SetUp files six articles, gives the first three an age
// beyond the limits used below, and writes a transport history, so groups and transport history
// both have something to cut. One test then demands an identical tree, while the other allows only
// certain leftover files.
class ExpireDryRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ArticleOptions options;
    options.count = 6;
    options.groups = {"g.one", "g.two"};
    options.crossPostRate = 0.5;
    articles_ = generateArticles(options);
    base_.addBatch("b", makeBatch(articles_));
    ASSERT_EQ(runIn(base_, "batch/tavbatch", {}).exitCode, 0);
    // Half of the articles are 40 days old.
    std::map<std::string, long> age;
    for (std::size_t i = 0; i < articles_.size(); ++i) {
      age[articles_[i].messageId] = i < 3 ? 40 * kDay : kDay;
    }
    dateHistory(base_, [&](const std::string& id) { return age.at(id); });
    std::string transport;
    for (const GeneratedArticle& article : articles_) transport += article.messageId + "\n";
    // The ids stand oldest first in the file that the "history" argument works on. With a limit of
    // 10 days and no -n, the first three lines would go.
    writeFile(base_.baseDir() + "history", transport);
  }

  NewsBase base_{{{"g.one", "one"}, {"g.two", "two"}}};
  std::vector<GeneratedArticle> articles_;
};

TEST_F(ExpireDryRun, ChangesNothingAndLeavesNothing) {
  const std::vector<std::vector<std::string>> commands = {
      {"-n", "10"},
      {"-n", "-vv", "10", "g.one", "0", "*", "10", "history"},
      {"-n", "-v", "old.txt", "10"},
      {"-n", "new.txt", "10"},
  };
  // old.txt exists before the snapshot and new.txt does not, so both a changed archive and a newly
  // created one would show up as a difference.
  writeFile(base_.root() + "old.txt", "kept\n");
  TreeSnapshot before = snapshotTree(base_.root());
  // One snapshot serves every command, because none of the runs may alter the tree that the next
  // one starts from.
  for (const auto& args : commands) {
    ProgramResult result = runExpire(base_, args);
    ASSERT_EQ(result.exitCode, 0) << args[1] << result.out << result.err;
    EXPECT_NE(result.out.find("articles deleted"), std::string::npos) << result.out;
    EXPECT_EQ(treeDifference(before, snapshotTree(base_.root())), "") << args[1];
  }
}

// Only -vvv keeps the temporaries, for inspection; the active file is still
// not copied.
TEST_F(ExpireDryRun, ThreeLettersVKeepOnlyTheTemporaries) {
  TreeSnapshot before = snapshotTree(base_.root());
  ProgramResult result = runExpire(base_, {"-n", "-vvv", "10"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  TreeSnapshot after = snapshotTree(base_.root());
  for (const auto& [path, bytes] : before) EXPECT_EQ(after[path], bytes) << path;
  std::string newsbase = base_.baseDir() + "newsbase/";
  for (const auto& [path, bytes] : after) {
    if (before.count(path)) continue;
    // A new path passes only as history.tmp or as a .tdx or .itx file below newsbase/; rfind with
    // position 0 tests for that prefix.
    bool temporary = path == base_.baseDir() + "history.tmp" ||
                     (path.rfind(newsbase, 0) == 0 &&
                      (path.ends_with(".tdx") || path.ends_with(".itx")));
    EXPECT_TRUE(temporary) << "left behind: " << path;
  }
  EXPECT_FALSE(fileExists(base_.baseDir() + "active.tmp"));
}

}  // namespace
}  // namespace tavik::testing
