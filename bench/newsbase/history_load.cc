// Loads a history file into a HistorySet once and prints how long that
// took, the number of identifiers and the peak memory: run under
// `perf stat -r N` (or measure_command) beside `cat` of the same file, each
// load in a fresh process as tavbatch's is.
//
//   history_load HISTORY-FILE [threads [block-KB]]

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "newsbase/history_file.h"
#include "platform/file.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: %s history.snw [threads [block-KB]]\n", argv[0]);
    return 2;
  }
  std::unique_ptr<tavik::File> file = tavik::File::open(argv[1], "a+");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  tavik::HistorySet set;
  tavik::HistorySet::Loading loading = tavik::HistorySet::defaultLoading();
  if (argc > 2) loading.threads = static_cast<unsigned>(std::atoi(argv[2]));
  if (argc > 3) loading.blockBytes = static_cast<std::size_t>(std::atol(argv[3])) << 10;
  set.setLoading(loading);
  const bool ok = set.read(*file);
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  std::fprintf(stderr, "%zu identifiers in %.4f s, peak memory %ld MB\n", set.size(), spent.count(),
               usage.ru_maxrss / 1024);
  return ok ? 0 : 1;
}
