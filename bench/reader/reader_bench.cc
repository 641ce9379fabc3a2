// The reader's start-up and opening costs on a generated news base:
//   opening a group of 30,000 articles in 10,000 threads (goal < 100 ms,
//   < 50 MB), by subject and with ThreadBy = References, opening an article of 60 KB (< 5 ms), loading a group list of
//   500 groups with their read list (part of a start-up of < 200 ms); the
//   same three through the reader's windows on the in-memory terminal, with
//   the screen painted: the whole start-up (group list, menus, tool bar),
//   a group's thread list window and an article window.
// Run: reader_bench [--benchmark_filter=...]; each benchmark repeats and
// prints min, median and max.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_text.h"
#include "bench/reader/bench_reader.h"
#include "common/settings.h"
#include "platform/file.h"
#include "reader/article_text.h"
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

// Builds a throwaway news base under /tmp and times the reader on it, both through the model
// classes alone and through the windows on an in-memory screen. main writes the base and points
// TAVIK at it before a benchmark runs, and removes the directory after the last one. The
// benchmarks look groups up by the names makeNewsBase gave them and check thread counts against
// the constants the generator used, so both sides must change together. A wrong count ends the run
// with an error instead of a figure.
constexpr int kBigArticles = 30000;
constexpr int kBigThreads = 10000;
// Counts bench.big and bench.one too, so the generator adds 498 small groups to reach 500.
constexpr int kGroups = 500;
constexpr int kSmallArticles = 1000;

// Ends in a slash, because paths are formed by plain appending. main deletes everything below it
// at the end.
std::string root;

using bench::consonantNumber;
using bench::writeText;
using bench::Reader;
using bench::Screen;
using bench::StartedReader;
using bench::withMinAndMax;
using bench::writeBenchArticle;

// A group file and its native index; subject(i) gives article i's subject,
// parent(i) the number of the article it answers (-1: none).
template <class Subject, class Body, class Parent>
void writeGroup(const std::string& file, int articles, Subject subject, Body body, Parent parent) {
  const std::string base = root + "news/newsbase/" + file;
  // Collects the whole group file before it is written: for bench.big about 30 MB of bodies alone.
  std::string text;
  std::unique_ptr<File> index = File::open(base + ".cdx", "wb");
  for (int i = 0; i < articles; ++i) {
    // The size is taken before the call appends the article, so the index records where the
    // article begins in the group file: 0 for the first, then the total length of those before it.
    writeBenchArticle(*index, file, i, subject(i), parent(i), body(i),
                      static_cast<int64_t>(text.size()), &text);
  }
  index->close();
  writeText(base, text);
}

// Appends whole lines of 64 bytes until the size is reached, so the result can run over: 1000
// asked for gives 16 lines, 1024 bytes.
std::string filler(std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += "Some words of a body line, long enough to look like news text.\r\n";
  return text;
}

void makeNewsBase() {
  char pattern[] = "/tmp/tavik_reader_bench_XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::exit(1);
  root = std::string(pattern) + "/";
  std::filesystem::create_directories(root + "news/newsbase");
  writeText(root + "tavik.ini", "UserID = bench\r\nBaseDir = " + root + "news\r\nMaxArticleSize = 63\r\n");

  std::string active = "bench.big big 0 " + std::to_string(kBigArticles) + " y\r\n";
  active += "bench.one one 0 1 y\r\n";
  std::string readList;
  for (int g = 0; g < kGroups - 2; ++g) {
    const std::string name = "bench.group" + std::to_string(g);
    active += name + " g" + std::to_string(g) + " 0 " + std::to_string(kSmallArticles) + " y\r\n";
    readList += name + " ";
    // Marks articles 1 to 500 as read, with a backslash and line end after every tenth number, so
    // an entry takes 50 such lines. bench.big and bench.one get no entry.
    for (int n = 1; n <= kSmallArticles / 2; ++n) {
      readList += std::to_string(n) + " ";
      if (n % 10 == 0) readList += "\\ \r\n";
    }
    readList += "\r\n";
  }
  writeText(root + "news/active", active);
  writeText(root + "news/bench.nrc", readList);

  const std::string body = filler(1000);
  writeGroup("big", kBigArticles,
             [](int i) {
               // Articles 0 to 9,999 start the threads and the rest answer the article 10,000
               // before them. Article 25,000 has topic number 5,000 and answers 15,000, which
               // answers 5,000, so each thread is a chain of three whether it is followed by
               // subject or by parent.
               const std::string topic = "Topic " + consonantNumber(i % kBigThreads);
               return i < kBigThreads ? topic : "Re: " + topic;
             },
             [&](int) { return body; }, [](int i) { return i < kBigThreads ? -1 : i - kBigThreads; });
  // Comes to 957 lines or 61,248 bytes, 192 short of 60 KB before the article's headers are added.
  const std::string large = filler(60 * 1024 - 200);
  writeGroup(
      "one", 1, [](int) { return std::string("Large article"); }, [&](int) { return large; }, [](int) { return -1; });
  // Must be set before the first reader is built, as the benchmarks pass no path of their own.
  setenv("TAVIK", root.c_str(), 1);
}


void BM_OpenGroupOf30000Articles(benchmark::State& run) {
  Reader reader;
  NewsGroup* big = reader.state.groupList()->find("bench.big");
  std::size_t used = 0;
  for (auto _ : run) {
    const std::size_t before = mallinfo2().uordblks;
    reader.state.openGroup(*big, noProgress());
    // Overwritten in each round, so the counter shows the growth in allocated heap for the last
    // opening only.
    used = mallinfo2().uordblks - before;
    if (reader.state.threadList()->count() != kBigThreads) run.SkipWithError("wrong thread count");
    run.PauseTiming();
    // Closed off the clock, so each round starts without a thread list and its memory is not part
    // of the next round's starting figure.
    reader.state.closeThreadList();
    run.ResumeTiming();
  }
  run.counters["MB"] = static_cast<double>(used) / (1024.0 * 1024.0);
}

void BM_OpenGroupOf30000ArticlesByReferences(benchmark::State& run) {
  Reader reader;
  // Has to precede openGroup, which builds the threads. The expected count stays 10,000 because
  // the parent links lead back to the same first articles as the subjects do.
  reader.settings.threadBy.set("References");
  NewsGroup* big = reader.state.groupList()->find("bench.big");
  for (auto _ : run) {
    reader.state.openGroup(*big, noProgress());
    if (reader.state.threadList()->count() != kBigThreads) run.SkipWithError("wrong thread count");
    run.PauseTiming();
    reader.state.closeThreadList();
    run.ResumeTiming();
  }
}

void BM_OpenArticleOf60KB(benchmark::State& run) {
  Reader reader;
  NewsGroup* one = reader.state.groupList()->find("bench.one");
  reader.state.openGroup(*one, noProgress());
  // The group is opened once and stays open through all rounds, which keeps this reference valid.
  Thread& thread = *reader.state.threadList()->at(0);
  for (auto _ : run) {
    std::unique_ptr<ArticleText> text = reader.state.openArticle(thread, 0, noProgress());
    benchmark::DoNotOptimize(text->lineCount());
    // An alert means the article did not come through whole, and the time of a shortened one would
    // say nothing about 60 KB.
    if (!text->takeAlerts().empty()) run.SkipWithError("article was cut");
  }
}

void BM_LoadGroupListOf500Groups(benchmark::State& run) {
  Settings settings;
  settings.setSaveAtExit(false);
  KillList kills;
  for (auto _ : run) {
    // Built and destroyed inside the loop, so the time covers tearing the state down as well as
    // loading the list.
    ReaderState state(settings, kills);
    state.createGroupList();
    benchmark::DoNotOptimize(state.groupList()->count());
  }
}


void BM_StartReaderOn500Groups(benchmark::State& run) {
  Screen screen;
  Settings settings;
  settings.setSaveAtExit(false);
  KillList kills;
  Application app;
  // The screen and the application are set up once, outside the timing; the reader's destruction
  // at the end of each round is inside it.
  for (auto _ : run) StartedReader reader(settings, kills);
}

void BM_OpenGroupWindowOf30000Articles(benchmark::State& run) {
  Screen screen;
  Reader model;
  Application app;
  StartedReader started(model.settings, model.kills);
  ReaderApp& reader = started.app;
  NewsGroup* big = reader.state().groupList()->find("bench.big");
  for (auto _ : run) {
    // Nothing closes the thread list between rounds, so from the second round on this runs with
    // the group already open, unlike the model benchmark, which closes it first.
    reader.openGroup(*big);
    Screen::paint();
    if (reader.state().threadList()->count() != kBigThreads) run.SkipWithError("wrong thread count");
  }
}

void BM_OpenArticleWindowOf60KB(benchmark::State& run) {
  Screen screen;
  Reader model;
  Application app;
  IniItemList items;
  // Keeps a pointer to items, which is therefore declared first and destroyed later.
  ReaderOptions options(&items);
  ReaderApp reader(options, model.settings, model.kills);
  reader.start();
  // Uses the global application, so an Application must exist by now.
  application->add(reader.mainWindow());
  reader.openGroup(*reader.state().groupList()->find("bench.one"));
  Screen::paint();
  Thread& thread = *reader.state().threadList()->at(0);
  for (auto _ : run) {
    // Only opening and painting the article are timed; the group window was opened and painted
    // before the loop.
    reader.openArticle(thread, 0);
    Screen::paint();
  }
}

void withStatistics(benchmark::internal::Benchmark* bench) { withMinAndMax(bench, 10); }

BENCHMARK(BM_OpenGroupOf30000Articles)->Apply(withStatistics);
BENCHMARK(BM_OpenGroupOf30000ArticlesByReferences)->Apply(withStatistics);
BENCHMARK(BM_OpenArticleOf60KB)->Apply(withStatistics);
BENCHMARK(BM_LoadGroupListOf500Groups)->Apply(withStatistics);
BENCHMARK(BM_StartReaderOn500Groups)->Apply(withStatistics);
BENCHMARK(BM_OpenGroupWindowOf30000Articles)->Apply(withStatistics);
BENCHMARK(BM_OpenArticleWindowOf60KB)->Apply(withStatistics);

}  // namespace
}  // namespace tavik

int main(int argc, char** argv) {
  // Runs before the arguments are read, so even a run filtered down to one benchmark generates the
  // whole base.
  tavik::makeNewsBase();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(tavik::root);
  return 0;
}
