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
constexpr std::size_t kMessageBytes = 5 * 1024;

std::string root;
std::string mailbox;
std::string pristine;

using bench::consonantNumber;
using bench::writeText;

void makeMailbox() {
  char pattern[] = "/tmp/tavik_big_mailbox_bench_XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::exit(1);
  root = std::string(pattern) + "/";
  std::filesystem::create_directories(root + "news/newsbase");
  std::filesystem::create_directories(root + "mail");
  writeText(root + "tavik.ini", "UserID = bench\r\nBaseDir = " + root + "news\r\nMailDir = " + root +
                                    "mail\r\nFolders = " + root + "mail\r\n");
  writeText(root + "news/active", "bench.one one 0 0 y\r\n");
  writeText(root + "news/newsbase/one", "");
  writeText(root + "news/newsbase/one.cdx", "");
  std::string line;
  while (line.size() < 72) line += "words of a mail body line ";
  line.resize(72);
  line += "\n";
  std::string text;
  text.reserve(kMessages * kMessageBytes);
  for (int i = 0; i < kMessages; ++i) {
    const std::size_t start = text.size();
    text += "From sender" + std::to_string(i % 97) + "@example.org Mon Mar  4 10:00:00 2024\n";
    text += "From: Sender <sender" + std::to_string(i % 97) + "@example.org>\n";
    text += "To: bench@example.org\n";
    text += "Subject: " + std::string(i % 3 == 0 ? "" : "Re: ") + "Topic " + consonantNumber(i / 3) + "\n";
    text += "Message-ID: <" + std::to_string(i) + "@example.org>\n";
    text += std::string(i % 2 == 0 ? "Status: RO\n" : "") + "\n";
    while (text.size() - start < kMessageBytes - 1) text += line;
    text += "\n";
  }
  mailbox = root + "mail/bench.txt";
  pristine = root + "pristine.txt";
  writeText(pristine, text);
  setenv("TAVIK", root.c_str(), 1);
}

void restore() {
  std::filesystem::copy_file(pristine, mailbox, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove(root + "mail/bench.cdx");
}

struct Reader {
  Reader() : state(settings, kills) {
    settings.setSaveAtExit(false);
    state.createGroupList();
  }
  UsersMail& mail() { return *static_cast<UsersMail*>(state.groupList()->at(0)); }
  Settings settings;
  KillList kills;
  ReaderState state;
};

void BM_CopyMailboxWithCp(benchmark::State& run) {
  const std::string command = "cp " + pristine + " " + root + "copy.txt";
  for (auto _ : run) {
    if (std::system(command.c_str()) != 0) run.SkipWithError("cp failed");
  }
}

void BM_IndexNewMailbox(benchmark::State& run) {
  for (auto _ : run) {
    run.PauseTiming();
    restore();
    run.ResumeTiming();
    Reader reader;
    if (reader.mail().count() != kMessages) run.SkipWithError("wrong message count");
  }
}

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

void stats(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ComputeStatistics("min", [](const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
  })->ComputeStatistics("max", [](const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
  })->ReportAggregatesOnly(true);
}

BENCHMARK(BM_CopyMailboxWithCp)->Apply(stats);
BENCHMARK(BM_IndexNewMailbox)->Apply(stats);
BENCHMARK(BM_OpenMailGroupOf100000Messages)->Apply(stats);
BENCHMARK(BM_Add100000MessagesOneByOne)->Apply(stats);

}  // namespace
}  // namespace tavik

int main(int argc, char** argv) {
  tavik::makeMailbox();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(tavik::root);
  return 0;
}
