// The mailbox on a generated mbox of 10,000 messages (50 MB), each against a
// plain `cp` of the same mailbox measured in the same run:
//   indexing it anew at start-up (goal: at most 2 x cp),
//   purging half of its messages at exit (goal: at most 2 x cp; the purge
//   also syncs its new files, so cp followed by sync is printed too),
//   opening its thread list (goal: as a news group of 30,000 articles,
//   reader_bench's < 100 ms).
// Run: mail_bench [--benchmark_filter=...]; each benchmark repeats and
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

constexpr int kMessages = 10000;

bench::GeneratedMailbox* box = nullptr;
using Reader = bench::MailReader;

void restore() { box->restore(); }

void BM_CopyMailboxWithCp(benchmark::State& run) { bench::copyMailbox(run, *box, false); }
void BM_CopyMailboxWithCpAndSync(benchmark::State& run) { bench::copyMailbox(run, *box, true); }
void BM_IndexNewMailbox(benchmark::State& run) { bench::indexNewMailbox(run, *box, kMessages); }

void BM_PurgeHalfOfTheMailbox(benchmark::State& run) {
  for (auto _ : run) {
    run.PauseTiming();
    restore();
    // On the heap so that it can be destroyed at a chosen point, while the clock is stopped and
    // before a second Reader opens the same mailbox.
    auto reader = std::make_unique<Reader>();
    // Message numbers start at 1; the odd ones from 1 to 9999 are 5,000, half of the mailbox.
    for (int n = 1; n <= kMessages; n += 2) reader->mail().setBits(n, kDeletedFlag);
    run.ResumeTiming();
    reader->state.groupList()->writeReadList(true);
    run.PauseTiming();
    reader.reset();
    // A fresh Reader counts what the purge left on disk rather than what the first one held in
    // memory.
    Reader after;
    if (after.mail().count() != kMessages / 2) run.SkipWithError("wrong count after the purge");
    run.ResumeTiming();
  }
}

void BM_OpenMailGroupOf10000Messages(benchmark::State& run) {
  restore();
  Reader reader;
  for (auto _ : run) {
    reader.state.openGroup(reader.mail(), noProgress());
    // One thread for every three messages, rounded up: 10,002 / 3 is 3,334, the last holding
    // message 9999 alone.
    if (reader.state.threadList()->count() != (kMessages + 2) / 3) run.SkipWithError("wrong thread count");
    run.PauseTiming();
    // Closed off the clock, so that each pass opens the group from the same state.
    reader.state.closeThreadList();
    run.ResumeTiming();
  }
}

constexpr auto stats = bench::roundStatistics<9>;

BENCHMARK(BM_CopyMailboxWithCp)->Apply(stats);
BENCHMARK(BM_CopyMailboxWithCpAndSync)->Apply(stats);
BENCHMARK(BM_IndexNewMailbox)->Apply(stats);
BENCHMARK(BM_PurgeHalfOfTheMailbox)->Apply(stats);
BENCHMARK(BM_OpenMailGroupOf10000Messages)->Apply(stats);

}  // namespace
}  // namespace tavik

int main(int argc, char** argv) {
  tavik::bench::GeneratedMailbox mailbox(tavik::kMessages, "tavik_mail_bench");
  tavik::box = &mailbox;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
