#pragma once

// A generated mbox for the mail benchmarks: an installation in a fresh
// directory under /tmp, a mailbox of `messages` messages of about 5 KB
// (every third a new subject, every second read), and a pristine copy that
// restore() puts back before each timed round.

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_text.h"
#include "common/settings.h"
#include "reader/group_list.h"
#include "reader/kill_list.h"
#include "reader/reader_state.h"
#include "reader/users_mail.h"

namespace tavik::bench {

struct GeneratedMailbox {
  static constexpr std::size_t kMessageBytes = 5 * 1024;

  GeneratedMailbox(int messages, const char* name) : messages(messages) {
    std::string pattern = std::string("/tmp/") + name + "_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::exit(1);
    root = pattern + "/";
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
    text.reserve(static_cast<std::size_t>(messages) * kMessageBytes);
    for (int i = 0; i < messages; ++i) {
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
  ~GeneratedMailbox() { std::filesystem::remove_all(root); }

  void restore() const {
    std::filesystem::copy_file(pristine, mailbox, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(root + "mail/bench.cdx");
  }

  int messages;
  std::string root;
  std::string mailbox;
  std::string pristine;
};

// The reader's state over the installation, its mailbox first in the list.
struct MailReader {
  MailReader() : state(settings, kills) {
    settings.setSaveAtExit(false);
    state.createGroupList();
  }
  UsersMail& mail() { return *static_cast<UsersMail*>(state.groupList()->at(0)); }
  Settings settings;
  KillList kills;
  ReaderState state;
};

// cp of the pristine mailbox, and with sync an fsync of the copy: the
// anchor the indexing is held against.
inline void copyMailbox(benchmark::State& run, const GeneratedMailbox& box, bool sync) {
  const std::string copy = box.root + "copy.txt";
  const std::string command = "cp " + box.pristine + " " + copy + (sync ? " && sync " + copy : "");
  for (auto _ : run) {
    if (std::system(command.c_str()) != 0) run.SkipWithError("cp failed");
  }
}

// The mail group opened on a mailbox that has no index yet.
inline void indexNewMailbox(benchmark::State& run, GeneratedMailbox& box, int messages) {
  for (auto _ : run) {
    run.PauseTiming();
    box.restore();
    run.ResumeTiming();
    MailReader reader;
    if (reader.mail().count() != messages) run.SkipWithError("wrong message count");
  }
}

// Rounds single-iteration rounds, their median, minimum and maximum.
template <int Rounds>
void roundStatistics(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(Rounds)->ComputeStatistics("min", [](const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
  })->ComputeStatistics("max", [](const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
  })->ReportAggregatesOnly(true);
}

}  // namespace tavik::bench
