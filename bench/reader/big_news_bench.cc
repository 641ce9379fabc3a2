// The reader on a news base of today's size, each figure beside its anchor
// measured in the same run:
//   opening a group of 1,000,000 short articles, thread list shown (goal
//   < 500 ms with ThreadBy = Subject, by References beside it; peak memory
//   of the opening < 200 MB), beside opening one of 30,000 (reader_bench's
//   group: about 2 ms, 3.5 ms with the window);
//   the start-up on 500 groups holding 5,000,000 articles with a read list
//   marking half of them (goal < 500 ms), beside 500 groups of 1,000;
//   writing that read list at exit (goal < 500 ms), beside cp + sync of it.
// The index records and group files are made directly, not filed.
// Run: big_news_bench [--benchmark_filter=...]; each benchmark repeats and
// prints min, median and max.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_text.h"
#include "bench/reader/bench_reader.h"
#include "common/settings.h"
#include "platform/file.h"
#include "reader/group_list.h"
#include "reader/kill_list.h"
#include "reader/progress.h"
#include "reader/reader_app.h"
#include "reader/reader_options.h"
#include "reader/reader_state.h"
#include "reader/thread_list.h"
#include "reader/tool_panel.h"
#include "ui/application.h"

namespace tavik {
namespace {

constexpr int kHugeArticles = 1000000;
constexpr int kBigArticles = 30000;
constexpr int kGroups = 500;
constexpr int kArticlesPerGroup = 10000;  // 500 x 10,000 = 5,000,000
constexpr int kSmallArticles = 1000;

std::string root;

using bench::consonantNumber;
using bench::writeText;
using bench::Reader;
using bench::Screen;
using bench::StartedReader;
using bench::withMinAndMax;
using bench::writeBenchArticle;

// A group of short articles, one thread per three: article i starts a
// thread when i < articles / 3, else answers i - articles / 3.
void writeGroup(const std::string& file, int articles) {
  const std::string base = root + "news/newsbase/" + file;
  const int threads = articles / 3;
  std::unique_ptr<File> index = File::open(base + ".cdx", "wb");
  std::unique_ptr<File> group = File::open(base, "wb");
  if (!index || !group) std::exit(1);
  std::string text;
  int64_t offset = 0;
  for (int i = 0; i < articles; ++i) {
    const int parent = i < threads ? -1 : i - threads;
    const std::string topic = "Topic " + consonantNumber(i % threads);
    const std::string title = parent < 0 ? topic : "Re: " + topic;
    const std::size_t before = text.size();
    if (!writeBenchArticle(*index, file, i, title, parent, "A short article.\r\n", offset, &text)) {
      std::exit(1);
    }
    offset += static_cast<int64_t>(text.size() - before);
    if (text.size() > (1 << 20)) {
      if (!group->write(text)) std::exit(1);
      text.clear();
    }
  }
  if (!group->write(text) || !index->close() || !group->close()) std::exit(1);
}

// A news base of 500 groups of `articles` each (group files and indexes
// left empty: the start-up reads neither) with a read list marking the
// first half of every group.
std::string makeGroupBase(const std::string& name, int articles) {
  const std::string dir = root + name + "/";
  std::filesystem::create_directories(dir + "news/newsbase");
  writeText(dir + "tavik.ini", "UserID = bench\r\nBaseDir = " + dir + "news\r\n");
  std::string active;
  std::unique_ptr<File> readList = File::open(dir + "news/bench.nrc", "wb");
  if (!readList) std::exit(1);
  for (int g = 0; g < kGroups; ++g) {
    const std::string group = "bench.group" + std::to_string(g);
    active += group + " g" + std::to_string(g) + " 0 " + std::to_string(articles) + " y\r\n";
    std::string entry = group + " ";
    for (int n = 1; n <= articles / 2; ++n) {
      entry += std::to_string(n) + " ";
      if (n % 10 == 0) entry += "\\ \r\n";
    }
    entry += "\r\n";
    if (!readList->write(entry)) std::exit(1);
  }
  if (!readList->close()) std::exit(1);
  writeText(dir + "news/active", active);
  return dir;
}

std::string hugeBase;
std::string manyBase;
std::string fewBase;

void makeNewsBases() {
  char pattern[] = "/tmp/tavik_big_news_bench_XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::exit(1);
  root = std::string(pattern) + "/";
  std::filesystem::create_directories(root + "news/newsbase");
  writeText(root + "tavik.ini", "UserID = bench\r\nBaseDir = " + root + "news\r\n");
  writeText(root + "news/active", "bench.huge huge 0 " + std::to_string(kHugeArticles) +
                                      " y\r\nbench.big big 0 " + std::to_string(kBigArticles) + " y\r\n");
  writeGroup("huge", kHugeArticles);
  writeGroup("big", kBigArticles);
  hugeBase = root;
  manyBase = makeGroupBase("many", kArticlesPerGroup);
  fewBase = makeGroupBase("few", kSmallArticles);
}

void useBase(const std::string& dir) { setenv("TAVIK", dir.c_str(), 1); }

// The peak of resident memory above what was resident when the count
// started, in kB: writing 5 to clear_refs sets the peak to the present.
void resetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}
long statusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  }
  return 0;
}


// Opens a group through the reader's windows, thread list painted.
void openGroupWindow(benchmark::State& run, const char* name, int articles, const char* threadBy) {
  useBase(hugeBase);
  Screen screen;
  Reader model;
  model.settings.threadBy.set(threadBy);
  Application app;
  StartedReader started(model.settings, model.kills);
  ReaderApp& reader = started.app;
  NewsGroup* group = reader.state().groupList()->find(name);
  long peakKb = 0;
  for (auto _ : run) {
    run.PauseTiming();
    // What the last round freed goes back to the system, so every round
    // counts its own peak.
    malloc_trim(0);
    resetPeak();
    const long before = statusKb("VmRSS:");
    run.ResumeTiming();
    reader.openGroup(*group);
    Screen::paint();
    run.PauseTiming();
    peakKb = std::max(peakKb, statusKb("VmHWM:") - before);
    if (reader.state().threadList()->count() != articles / 3) run.SkipWithError("wrong thread count");
    reader.state().closeThreadList();
    Screen::paint();
    run.ResumeTiming();
  }
  run.counters["peakMB"] = static_cast<double>(peakKb) / 1024.0;
}

void BM_OpenGroupWindowOf30000Articles(benchmark::State& run) {
  openGroupWindow(run, "bench.big", kBigArticles, "Subject");
}
void BM_OpenGroupWindowOf1000000Articles(benchmark::State& run) {
  openGroupWindow(run, "bench.huge", kHugeArticles, "Subject");
}
void BM_OpenGroupWindowOf1000000ArticlesByReferences(benchmark::State& run) {
  openGroupWindow(run, "bench.huge", kHugeArticles, "References");
}

// The model alone, as reader_bench measures it.
void BM_OpenGroupOf30000Articles(benchmark::State& run) {
  useBase(hugeBase);
  Reader reader;
  NewsGroup* big = reader.state.groupList()->find("bench.big");
  for (auto _ : run) {
    reader.state.openGroup(*big, noProgress());
    if (reader.state.threadList()->count() != kBigArticles / 3) run.SkipWithError("wrong thread count");
    run.PauseTiming();
    reader.state.closeThreadList();
    run.ResumeTiming();
  }
}

void startReader(benchmark::State& run, const std::string& base, int articles) {
  useBase(base);
  Screen screen;
  Settings settings;
  settings.setSaveAtExit(false);
  KillList kills;
  Application app;
  for (auto _ : run) {
    StartedReader reader(settings, kills);
    run.PauseTiming();
    const NewsGroup* last = reader.app.state().groupList()->find("bench.group" + std::to_string(kGroups - 1));
    if (last == nullptr || last->unread() != articles - articles / 2) run.SkipWithError("wrong unread count");
    run.ResumeTiming();
  }
}

void BM_StartReaderOn500GroupsOf1000(benchmark::State& run) { startReader(run, fewBase, kSmallArticles); }
void BM_StartReaderOn500GroupsOf10000(benchmark::State& run) {
  startReader(run, manyBase, kArticlesPerGroup);
}

void BM_WriteReadListOf2500000Numbers(benchmark::State& run) {
  useBase(manyBase);
  Reader reader;
  const std::string readList = reader.state.groupList()->readListPath();
  const std::string pristine = manyBase + "pristine.nrc";
  std::filesystem::copy_file(readList, pristine, std::filesystem::copy_options::overwrite_existing);
  for (auto _ : run) {
    if (!reader.state.groupList()->writeReadList().empty()) run.SkipWithError("read list not written");
  }
  // Byte for byte what it read.
  std::ifstream a(readList, std::ios::binary), b(pristine, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
  const std::string read((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
  if (written != read) run.SkipWithError("read list written differs from the one read");
}

void BM_CopyReadListWithCpAndSync(benchmark::State& run) {
  const std::string copy = manyBase + "copy.nrc";
  const std::string command = "cp " + manyBase + "news/bench.nrc " + copy + " && sync " + copy;
  for (auto _ : run) {
    if (std::system(command.c_str()) != 0) run.SkipWithError("cp failed");
  }
}

void withStatistics(benchmark::internal::Benchmark* bench) { withMinAndMax(bench, 7, 1); }
void withManyRounds(benchmark::internal::Benchmark* bench) { withMinAndMax(bench, 7); }

BENCHMARK(BM_OpenGroupOf30000Articles)->Apply(withManyRounds);
BENCHMARK(BM_OpenGroupWindowOf30000Articles)->Apply(withManyRounds);
BENCHMARK(BM_OpenGroupWindowOf1000000Articles)->Apply(withStatistics);
BENCHMARK(BM_OpenGroupWindowOf1000000ArticlesByReferences)->Apply(withStatistics);
BENCHMARK(BM_StartReaderOn500GroupsOf1000)->Apply(withManyRounds);
BENCHMARK(BM_StartReaderOn500GroupsOf10000)->Apply(withStatistics);
BENCHMARK(BM_CopyReadListWithCpAndSync)->Apply(withStatistics);
BENCHMARK(BM_WriteReadListOf2500000Numbers)->Apply(withStatistics);

}  // namespace
}  // namespace tavik

int main(int argc, char** argv) {
  tavik::makeNewsBases();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(tavik::root);
  return 0;
}
