// The mailbox at today's size: a generated mbox of 100,000 messages
// (500 MB, made in /tmp and removed afterwards), each figure beside a plain
// `cp` of the same mailbox measured in the same run:
//   indexing it anew at start-up (goal: at most 2 x cp),
//   opening its thread list (goal: < 500 ms),
//   making room for 100,000 messages added one at a time, as copying to a
//   folder does (goal: a cost per message that does not grow with the
//   folder, far below indexing them).
// Run: big_mailbox_bench [--benchmark_filter=...]; each benchmark repeats and
// prints min, median and max.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_text.h"
#include "bench/mail/generated_mailbox.h"
#include "common/settings.h"
#include "platform/file.h"
#include "reader/group_list.h"
#include "reader/kill_list.h"
#include "reader/progress.h"
#include "reader/reader_state.h"
#include "reader/thread_list.h"
#include "reader/users_mail.h"

namespace tavik {
namespace {

constexpr int kMessages = 100000;

bench::GeneratedMailbox* box = nullptr;
using Reader = bench::MailReader;

void restore() { box->restore(); }

void BM_CopyMailboxWithCp(benchmark::State& run) { bench::copyMailbox(run, *box, false); }
void BM_IndexNewMailbox(benchmark::State& run) { bench::indexNewMailbox(run, *box, kMessages); }

void BM_OpenMailGroupOf100000Messages(benchmark::State& run) {
  restore();
  Reader reader;
  for (auto _ : run) {
    reader.state.openGroup(reader.mail(), noProgress());
    if (reader.state.threadList()->count() != (kMessages + 2) / 3) run.SkipWithError("wrong thread count");
    run.PauseTiming();
    reader.state.closeThreadList();
    run.ResumeTiming();
  }
}

void BM_Add100000MessagesOneByOne(benchmark::State& run) {
  restore();
  Reader reader;
  for (auto _ : run) {
    NewsGroup folder(reader.state, "bench.folder folder 0 0 y", 0);
    for (int i = 0; i < kMessages; ++i) folder.grow(folder.count() + 1);
    if (folder.count() != kMessages || folder.unread() != kMessages) run.SkipWithError("wrong count");
  }
}

constexpr auto stats = bench::roundStatistics<5>;

BENCHMARK(BM_CopyMailboxWithCp)->Apply(stats);
BENCHMARK(BM_IndexNewMailbox)->Apply(stats);
BENCHMARK(BM_OpenMailGroupOf100000Messages)->Apply(stats);
BENCHMARK(BM_Add100000MessagesOneByOne)->Apply(stats);

}  // namespace
}  // namespace tavik

int main(int argc, char** argv) {
  tavik::bench::GeneratedMailbox mailbox(tavik::kMessages, "tavik_big_mailbox_bench");
  tavik::box = &mailbox;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
