#include "link/batch_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <vector>

#include "tests/support/temp_dir.h"

namespace tavik {
namespace {

using testing::readFile;
using testing::TempDir;

std::vector<std::string> batchNames(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// Fetches follow one another within a second, each with a writer of its
// own: tavbatch files by name, so the names must keep their order, and no
// batch may take the name of an earlier one.
TEST(BatchWriter, BatchesOfSuccessiveFetchesSortInTheOrderTheyWereWritten) {
  TempDir dir;
  std::string error;
  std::vector<std::string> articles;
  auto write = [&](BatchWriter& writer, const std::string& article) {
    ASSERT_TRUE(writer.add(article, &error)) << error;
    ASSERT_TRUE(writer.commit(&error)) << error;
    articles.push_back("#! rnews " + std::to_string(article.size()) + "\n" + article);
  };
  {
    BatchWriter first(dir.path());
    write(first, "Subject: one\n\n1\n");
    write(first, "Subject: two\n\n2\n");
  }
  for (const char* article : {"Subject: three\n\n3\n", "Subject: four\n\n4\n"}) {
    BatchWriter next(dir.path());
    write(next, article);
  }
  const std::vector<std::string> names = batchNames(dir.path());
  ASSERT_EQ(names.size(), articles.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(readFile(dir.file(names[i])), articles[i]) << names[i];
  }
}

}  // namespace
}  // namespace tavik
