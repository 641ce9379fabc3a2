#pragma once

// What the reader's benchmarks share: the articles of a generated group
// with their index records, the reader's windows on an in-memory terminal,
// and min and max printed beside the median.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/ini_item.h"
#include "common/settings.h"
#include "newsbase/article_scanner.h"
#include "newsbase/index_entry.h"
#include "platform/file.h"
#include "platform/terminal_memory.h"
#include "reader/kill_list.h"
#include "reader/reader_app.h"
#include "reader/reader_options.h"
#include "reader/reader_state.h"
#include "reader/tool_panel.h"
#include "ui/application.h"

namespace tavik::bench {

// Article i of the group in file, answering article parent (none when
// negative), and its record at offset; text is what the group file holds
// for it (the article and its end line).
inline bool writeBenchArticle(File& index, const std::string& file, int i, const std::string& title,
                              int parent, const std::string& body, int64_t offset, std::string* text) {
  std::string article = "From: writer" + std::to_string(i % 97) + "@example.org\r\n";
  article += "Newsgroups: bench\r\n";
  const std::size_t subjectPos = article.size() + 9;
  article += "Subject: " + title + "\r\n";
  const std::size_t messageIdPos = article.size() + 12;
  article += "Message-ID: <" + std::to_string(i) + "." + file + "@example.org>\r\n";
  std::size_t referencesPos = 0;
  if (parent >= 0) {
    referencesPos = article.size() + 12;
    article += "References: <" + std::to_string(parent) + "." + file + "@example.org>\r\n";
  }
  article += "Date: Wed, 23 Dec 2026 12:00:00 GMT\r\n\r\n" + body;
  IndexEntry entry;
  entry.messageIdPos = static_cast<uint16_t>(messageIdPos);
  entry.referencesPos = static_cast<uint16_t>(referencesPos);
  entry.offset = static_cast<int32_t>(offset);
  entry.length = static_cast<uint32_t>(article.size());
  entry.subjectPos = static_cast<uint16_t>(subjectPos);
  *text += article;
  *text += "@@@@END\r\n";
  return entry.write(index, subjectFingerprint(title));
}

// The reader with its windows on an in-memory terminal of 80 x 25.
struct Screen {
  Screen() : term(80, 25, true) { useTerminalDevices(&term, &term); }
  ~Screen() { useTerminalDevices(nullptr, nullptr); }
  static void paint() {
    while (Window* w = application->nextDirtyWindow()) w->paint();
  }
  MemoryTerminal term;
};

// The reader's model without windows, its group list read.
struct Reader {
  Reader() : state(settings, kills) {
    settings.setSaveAtExit(false);
    state.createGroupList();
  }
  Settings settings;
  KillList kills;
  ReaderState state;
};

// The reader as tavik starts it, its first screen painted (on a Screen,
// under an Application).
struct StartedReader {
  StartedReader(Settings& settings, KillList& kills) : options(&items), app(options, settings, kills) {
    app.start();
    application->add(app.mainWindow());
    Screen::paint();
  }
  IniItemList items;
  ReaderOptions options;
  ReaderApp app;
};

// Repetitions in milliseconds, with min and max beside the median;
// iterations 0 leaves their number to the library.
inline void withMinAndMax(benchmark::internal::Benchmark* bench, int repetitions, int iterations = 0) {
  bench->Unit(benchmark::kMillisecond);
  if (iterations > 0) bench->Iterations(iterations);
  bench->Repetitions(repetitions)
      ->ReportAggregatesOnly(true)
      ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
      ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

}  // namespace tavik::bench
