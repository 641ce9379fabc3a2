// A group file never passes 2 GB, where the index's signed 32-bit offsets
// end. Group files near that size are made sparse: two real articles, the
// first at the start and the last just before the limit, with nothing
// written in between.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "newsbase/index_entry.h"
#include "newsbase/key_hash.h"
#include "newsbase/snews_index.h"
#include "platform/file.h"
#include "tests/batch/news_base_check.h"
#include "tests/support/batch_generator.h"
#include "tests/support/news_base.h"
#include "tests/support/temp_dir.h"

namespace tavik::testing {
namespace {

const std::vector<Group> kGroups = {{"big.group", "big"}, {"misc.test", "misc"}};

std::string smallArticle(const std::string& id, const std::string& groups) {
  return makeArticle({"Newsgroups: " + groups, "Subject: s " + id, "Message-ID: <" + id + "@full>"}, "x\n");
}

// Makes group file `file` hold two articles, the second ending `room` bytes
// (with its separator) before the 2 GB limit; the index, the SNEWS index
// and the active line say so.
void makeNearlyFull(const NewsBase& base, const std::string& name, const std::string& file, int64_t room) {
  const std::string separator = "@@@@END\r\n";
  const std::string article = "Path: x\r\nSubject: old\r\nMessage-ID: <old@full>\r\n\r\nold\r\n";
  const int64_t last = INT32_MAX - room - static_cast<int64_t>(article.size() + separator.size());
  const std::string path = base.groupFile(file);
  int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  const std::string chunk = article + separator;
  ASSERT_EQ(::pwrite(fd, chunk.data(), chunk.size(), 0), static_cast<ssize_t>(chunk.size()));
  ASSERT_EQ(::pwrite(fd, chunk.data(), chunk.size(), last), static_cast<ssize_t>(chunk.size()));
  ::close(fd);
  std::unique_ptr<File> index = File::open(base.groupFile(file, ".cdx"), "wb");
  std::string snews;
  uint32_t number = 0;
  for (int64_t offset : {int64_t{0}, last}) {
    IndexEntry entry;
    entry.offset = static_cast<int32_t>(offset);
    entry.length = static_cast<uint32_t>(article.size());
    ASSERT_TRUE(entry.write(*index, HashString(0, 0)));
    appendSnewsIndexLine(snews, offset, ++number, 1798963200, "Subject: old");
  }
  index.reset();
  writeFile(base.groupFile(file, ".idx"), snews);
  std::string active = base.activeText();
  const std::string line = name + " " + file + " 00000000 00000000 y";
  active.replace(active.find(line), line.size(), name + " " + file + " 00000000 00000002 y");
  writeFile(base.baseDir() + "active", active);
}

TEST(FullGroupFile, AnArticleGoesToItsOtherGroupsAndThenToJunk) {
  NewsBase base(kGroups);
  makeNearlyFull(base, "big.group", "big", 10);
  const std::string crossed = smallArticle("crossed", "big.group,misc.test");
  const std::string alone = smallArticle("alone", "big.group");
  base.addBatch("b1", "#! rnews " + std::to_string(crossed.size()) + "\n" + crossed + "#! rnews " +
                          std::to_string(alone.size()) + "\n" + alone);
  ProgramResult result = base.run("batch/tavbatch");
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  for (const char* id : {"crossed", "alone"}) {
    EXPECT_NE(result.out.find(std::string("Group big.group is full (2 GB): article <") + id +
                              "@full> not filed there - run tavexpir"),
              std::string::npos)
        << result.out;
  }
  expectGroupHolds(base, "misc.test", "misc", {crossed});
  expectGroupHolds(base, "junk", "junk", {alone});
  std::vector<ActiveEntry> active = parseActive(base.activeText());
  EXPECT_EQ(findActive(active, "big.group")->high, 2u);
  EXPECT_EQ(::access(base.groupFile("big").c_str(), F_OK), 0);
  EXPECT_FALSE(fileExists(base.newsDir() + "b1"));
  // The full group is untouched, its file still ending at its last record.
  std::unique_ptr<File> big = File::open(base.groupFile("big"), "rb");
  EXPECT_EQ(big->size(), INT32_MAX - 10);
}

TEST(FullGroupFile, WhenJunkIsFullTooTheBatchIsKeptAsideWithoutAHistoryLine) {
  NewsBase base(kGroups);
  makeNearlyFull(base, "big.group", "big", 10);
  makeNearlyFull(base, "junk", "junk", 10);
  const std::string alone = smallArticle("nowhere", "big.group");
  const std::string other = smallArticle("fits", "misc.test");
  base.addBatch("b1", "#! rnews " + std::to_string(alone.size()) + "\n" + alone + "#! rnews " +
                          std::to_string(other.size()) + "\n" + other);
  ProgramResult result = base.run("batch/tavbatch");
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("Group junk is full (2 GB): article <nowhere@full> not filed - batch kept"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("Batch " + base.newsDir() + "b1 kept as " + base.newsDir() + "full/b1"),
            std::string::npos)
      << result.out;
  // The rest of the batch goes on; nothing of it is lost.
  expectGroupHolds(base, "misc.test", "misc", {other});
  EXPECT_TRUE(fileExists(base.newsDir() + "full/b1"));
  EXPECT_FALSE(fileExists(base.newsDir() + "b1"));
  EXPECT_EQ(base.historyText().find("<nowhere@full>"), std::string::npos);
  EXPECT_NE(base.historyText().find("<fits@full>"), std::string::npos);
}

}  // namespace
}  // namespace tavik::testing
