// tavlink fetch of a large group set from a private INN on loopback:
//   link_fetch_bench [articles] [rounds]
// Prints min, median and max seconds and articles per second; the server,
// not tavlink, should be what limits it (requests are pipelined).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/inn_server.h"
#include "tests/support/batch_generator.h"
#include "tests/support/news_base.h"

using namespace tavik::testing;

int main(int argc, char** argv) {
  int count = argc > 1 ? std::atoi(argv[1]) : 20000;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  // Without a usable INN there is nothing to measure, so the reason is printed before any server
  // or article is set up.
  if (std::string why = InnServer::unavailableReason(); !why.empty()) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  InnOptions options;
  options.groups = {"bench.a", "bench.b", "bench.c", "bench.d"};
  InnServer inn(options);
  if (!inn.running()) {
    std::fprintf(stderr, "%s\n", inn.error().c_str());
    return 1;
  }
  ArticleOptions articles;
  articles.count = count;
  articles.groups = options.groups;
  articles.crossPostRate = 0;
  articles.unknownGroupRate = 0;
  articles.minBody = 500;
  articles.maxBody = 4000;
  std::vector<std::string> texts;
  for (const GeneratedArticle& article : generateArticles(articles)) texts.push_back(article.text);
  // Feeding the server is timed by itself and stays out of the fetch times below.
  auto fillStart = std::chrono::steady_clock::now();
  if (!inn.feed(texts)) {
    std::fprintf(stderr, "feeding INN failed: %s\n", inn.error().c_str());
    return 1;
  }
  double fill = std::chrono::duration<double>(std::chrono::steady_clock::now() - fillStart).count();
  std::printf("INN took %d articles by IHAVE in %.2f s\n", count, fill);

  // The port is known only from the running server, so these settings cannot be put together
  // earlier.
  std::string ini = "NntpServer = 127.0.0.1\r\nNntpPort = " + std::to_string(inn.port()) +
                    "\r\nNntpTls = none\r\nNntpAuthFile = /nonexistent/netrc\r\nFetchFirst = " +
                    std::to_string(count) + "\r\n";
  std::vector<Group> groups;
  // Cuts the six characters of "bench.", so "bench.a" is paired with the short name "a".
  for (const std::string& name : options.groups) groups.push_back({name, name.substr(6)});
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    // Each round gets a news base of its own, built before the clock starts, so setting it up is
    // not timed and no round begins with the base an earlier one filled.
    NewsBase base(groups, true, ini);
    auto start = std::chrono::steady_clock::now();
    ProgramResult result = base.run("link/tavlink", {"fetch"});
    // The clock is read before the exit code is looked at. A failed round ends the program, so its
    // time never enters the figures.
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (result.exitCode != 0) {
      std::fprintf(stderr, "tavlink fetch failed: %s\n", result.err.c_str());
      return 1;
    }
  }
  std::sort(times.begin(), times.end());
  // With an odd number of rounds this is the middle time; with 4 it is index 2, the slower of the
  // middle two. The rate printed below rests on it: 20000 articles at a median of 2 s are 10000
  // per second.
  double median = times[times.size() / 2];
  std::printf("tavlink fetch of %d articles: min %.3f median %.3f max %.3f s, %.0f articles/s\n",
              count, times.front(), median, times.back(), count / median);
  return 0;
}
