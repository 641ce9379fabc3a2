// Times group search over one group of an installation (TAVIK names its
// directory): opens the group once, then searches its whole file from the
// start for the pattern, rounds times, and prints each time, min, median
// and max.
//
//   search_bench GROUP PATTERN [rounds]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/settings.h"
#include "reader/kill_list.h"
#include "reader/progress.h"
#include "reader/reader_state.h"
#include "reader/text_search.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s GROUP PATTERN [rounds]\n", argv[0]);
    return 2;
  }
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 7;
  tavik::Settings settings;
  settings.setSaveAtExit(false);
  tavik::KillList kills;
  tavik::ReaderState state(settings, kills);
  state.createGroupList();
  tavik::NewsGroup* group = state.groupList()->find(argv[1]);
  if (group == nullptr) {
    std::fprintf(stderr, "no group %s\n", argv[1]);
    return 1;
  }
  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  if (!state.openGroup(*group, tavik::noProgress())) {
    std::fprintf(stderr, "group %s has no articles\n", argv[1]);
    return 1;
  }
  const double openSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  tavik::SearchPattern pattern;
  pattern.compilePat(argv[2]);

  std::vector<double> times;
  tavik::GroupSearchResult result;
  for (int round = 0; round < rounds; ++round) {
    start = Clock::now();
    result = tavik::findInGroup(*state.threadList(), 0, pattern);
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  std::printf("open group: %.4f s (%d articles)\n", openSeconds, group->count());
  if (result.found()) {
    std::printf("found in article %ld\n", static_cast<long>(result.thread->article(result.article).number));
  } else {
    std::printf("not found%s%s\n", result.alert.empty() ? "" : ": ", result.alert.c_str());
  }
  for (double t : times) std::printf("round=%.4f\n", t);
  std::printf("search: min %.4f median %.4f max %.4f s\n", times.front(), times[times.size() / 2],
              times.back());
  return 0;
}
