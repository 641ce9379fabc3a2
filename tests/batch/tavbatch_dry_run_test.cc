// tavbatch -n: the news base, the active file and the batches stay as they
// were, nothing is created in BaseDir, and the history lines go to
// history.tmp in the current directory.

#include <gtest/gtest.h>

#include "tests/support/batch_generator.h"
#include "tests/support/news_base.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tree_snapshot.h"

namespace tavik::testing {
namespace {

TEST(TavbatchDryRun, ChangesNothingAndCreatesNothingInTheBase) {
  ArticleOptions options;
  options.count = 5;
  options.groups = {"comp.a", "comp.b"};
  options.crossPostRate = 0.5;
  NewsBase base({{"comp.a", "compa"}, {"comp.b", "compb"}});
  base.addBatch("b1", makeBatch(generateArticles(options)));
  base.addBatch("b2", "Path: not a batch\n");
  // Every program writes its settings back; the test is about the base.
  auto baseTree = [&base] {
    TreeSnapshot tree = snapshotTree(base.root());
    tree.erase(base.root() + "tavik.ini");
    return tree;
  };
  TreeSnapshot before = baseTree();
  TempDir cwd;
  for (const char* switches : {"-n", "-nv", "-nds"}) {
    ProgramOptions run;
    run.workingDirectory = cwd.path();
    ProgramResult result = base.run("batch/tavbatch", {switches}, run);
    ASSERT_EQ(result.exitCode, 0) << switches << result.out << result.err;
    EXPECT_EQ(treeDifference(before, baseTree()), "") << switches;
  }
  // Three runs, five articles each.
  std::string history = readFile(cwd.file("history.tmp"));
  EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 15) << history;
}

}  // namespace
}  // namespace tavik::testing
