// Writes a realistic unbatching load into a fresh installation directory:
// tavik.ini, an active file with the groups, empty group files, a history
// file of earlier articles, and batch files in the spool.
//
//   make_news_load DIR [groups] [articles] [batches] [history-lines] [min-kb] [max-kb]

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/batch_generator.h"

namespace {

// Empty bytes still create the file or cut it to nothing, which is how the empty group files come
// about. A path that cannot be opened leaves the stream failed, and the program ends there.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

// Calls mkdir at each slash and at the end: "a/b" gives "a/", then "a/b". Results are ignored
// because a level that exists already fails too.
void makeDirs(const std::string& path) {
  std::string partial;
  for (std::size_t i = 0; i < path.size(); ++i) {
    partial += path[i];
    if (path[i] == '/' || i + 1 == path.size()) mkdir(partial.c_str(), 0777);
  }
}

// argc counts the program name, so index 2 is given only when argc is 3 or more. Text that is no
// number counts as 0, not as the fallback.
int arg(int argc, char** argv, int index, int fallback) {
  return argc > index ? std::atoi(argv[index]) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DIR [groups] [articles] [batches] [history] [min-kb] [max-kb]\n",
                 argv[0]);
    return 2;
  }
  std::string root = std::string(argv[1]) + "/";
  int groups = arg(argc, argv, 2, 30);
  int articles = arg(argc, argv, 3, 20000);
  int batches = arg(argc, argv, 4, 20);
  int historyLines = arg(argc, argv, 5, 100000);
  int minKb = arg(argc, argv, 6, 1);
  int maxKb = arg(argc, argv, 7, 5);

  std::string base = root + "spool/news/";
  makeDirs(base + "newsbase");
  makeDirs(root + "spool/articles");
  makeDirs(root + "spool/mail");
  makeDirs(root + "spool/mqueue");
  writeFile(root + "tavik.ini",
            "UserID = bench\r\nOrganisation = Bench\r\nSignature = .signature\r\n"
            "Domain = example.org\r\nNodeName = bench\r\nEditor = true\r\nBaseDir = " +
                base + "\r\n");

  tavik::testing::ArticleOptions options;
  options.count = articles;
  options.minBody = static_cast<std::size_t>(minKb) * 1024;
  options.maxBody = static_cast<std::size_t>(maxKb) * 1024;
  options.crossPostRate = 0.15;
  options.longReferences = 1500;
  options.seed = 42;
  options.idPrefix = "load";
  // Unbatcher::run stops with a fatal error when the active file has no junk group.
  std::string active = "junk junk 00000000 00000000 y\r\n";
  writeFile(base + "newsbase/junk", "");
  // Drops the groups the options start with, so the names handed to the generator are exactly
  // those listed in active.
  options.groups.clear();
  for (int g = 0; g < groups; ++g) {
    std::string name = "bench.group" + std::to_string(g);
    std::string file = "grp" + std::to_string(g);
    options.groups.push_back(name);
    active += name + " " + file + " 00000000 00000000 y\r\n";
    writeFile(base + "newsbase/" + file, "");
  }
  writeFile(base + "active", active);

  std::string history;
  for (int i = 0; i < historyLines; ++i) {
    // Adding 100000000 and cutting the first digit pads the number to eight: 42 becomes 100000042,
    // then 00000042. The time equals age_history's default limit, which only later times pass, so
    // these lines keep theirs.
    history += "<old" + std::to_string(i) + "@history.example.org> 1700000000 bench.group" +
               std::to_string(i % groups) + " " + std::to_string(100000000 + i).substr(1) +
               "  \r\n";
  }
  writeFile(base + "history.snw", history);

  std::vector<tavik::testing::GeneratedArticle> all = tavik::testing::generateArticles(options);
  // Rounded up so that no article is left over: 10 articles in 3 batches give 4 each, filed as 4,
  // 4 and 2.
  std::size_t per = (all.size() + static_cast<std::size_t>(batches) - 1) / static_cast<std::size_t>(batches);
  std::size_t bytes = 0;
  for (int b = 0; b < batches; ++b) {
    std::size_t from = static_cast<std::size_t>(b) * per;
    // Rounding up can use up the articles early: 10 in 6 batches are 2 each, so the sixth would
    // start at 10 and only five files are written.
    if (from >= all.size()) break;
    std::size_t to = std::min(all.size(), from + per);
    std::string batch = tavik::testing::makeBatch({all.begin() + from, all.begin() + to});
    bytes += batch.size();
    char name[32];
    // Zero padding keeps the files in order when sorted by name, as Unbatcher::run sorts them, up
    // to batch999.
    std::snprintf(name, sizeof name, "batch%03d", b);
    writeFile(root + "spool/articles/" + name, batch);
  }
  std::printf("%d groups, %zu articles, %.1f MB of batches, %d history lines in %s\n", groups,
              all.size(), bytes / 1e6, historyLines, root.c_str());
  return 0;
}
