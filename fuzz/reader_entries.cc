// Entries for the files only the reader reads: its own reading of the active
// file, the read list and the kill file.

#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fuzz_entries.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/scratch_base.h"
#include "reader/group_list.h"
#include "reader/kill_list.h"
#include "reader/article_text.h"
#include "reader/news_group.h"
#include "reader/progress.h"
#include "reader/thread.h"
#include "reader/thread_list.h"
#include "reader/reader_state.h"

namespace tavik::fuzz {
namespace {

// The read bit of every article of every group, in list order.
std::vector<std::vector<bool>> readBits(const GroupList& groups) {
  std::vector<std::vector<bool>> bits;
  for (int i = 0; i < groups.count(); ++i) {
    const NewsGroup& group = *groups.at(i);
    std::vector<bool> row;
    // An active line may name a range of two thousand million numbers; the
    // read list can mark only what the input names, so the ends and a
    // stride through the middle say whether marks survive.
    const int64_t first = int64_t{group.low()} + 1;
    const int64_t last = group.high();
    const int64_t stride = last - first < (1 << 20) ? 1 : (last - first) / (1 << 16);
    for (int64_t n = first; n <= last; n += (n - first < 4096 || last - n < 4096) ? 1 : stride) {
      row.push_back(group.flags(static_cast<int32_t>(n)) & 1);
    }
    bits.push_back(std::move(row));
  }
  return bits;
}

}  // namespace

void fuzzReaderFiles(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> parts = splitParts(input, 3);
  ScratchBase& scratch = scratchBase();
  scratch.reset(parts[0].empty() ? std::string_view(ScratchBase::activeText(0, 40)) : parts[0]);
  const std::string base = scratch.baseDir();
  const std::string readList = base + "fuzzer.nrc";
  const std::string killFile = base + "fuzzer.kil";
  writeWholeFile(readList, parts[1]);
  writeWholeFile(killFile, parts[2]);
  removeFile(base + "tavik.tmp");

  // A kill file read and written again reads back to the same list.
  {
    KillList kills;
    kills.load(killFile);
    TAVIK_FUZZ_CHECK(kills.save(base + "first.kil"), "kill file saved");
    KillList again;
    TAVIK_FUZZ_CHECK(again.load(base + "first.kil"), "saved kill file read");
    TAVIK_FUZZ_CHECK(again.save(base + "second.kil"), "kill file saved again");
    TAVIK_FUZZ_CHECK(readWholeFile(base + "first.kil") == readWholeFile(base + "second.kil"),
                     "kill list survives a save");
  }

  // The group list from the active file and the read list; the read marks
  // survive writing the read list and reading it back.
  runUntilFatal([&] {
    KillList kills;
    std::vector<std::vector<bool>> before;
    {
      ReaderState state(scratch.settings(), kills);
      state.createGroupList();
      // Groups of many millions of numbers are the big-group tests' and
      // benchmarks' business; here they would only spend the time limit.
      for (int i = 0; i < state.groupList()->count(); ++i) {
        const NewsGroup& group = *state.groupList()->at(i);
        if (int64_t{group.high()} - group.low() > (1 << 22)) return;
      }
      before = readBits(*state.groupList());
      TAVIK_FUZZ_CHECK(state.groupList()->writeReadList().empty(), "read list written");
    }
    ReaderState state(scratch.settings(), kills);
    state.createGroupList();
    TAVIK_FUZZ_CHECK(readBits(*state.groupList()) == before, "read marks survive a save");
  });
}

void fuzzReaderIndex(const uint8_t* data, std::size_t size) {
  if (size < 1) return;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::vector<std::string_view> parts = splitParts(input, 2);
  ScratchBase& scratch = scratchBase();
  // comp.a claims up to 40 articles over a fuzzed index and group file.
  const unsigned long high = data[0] % 41;
  std::string active = ScratchBase::activeText(0, 0);
  const std::string line = std::string("comp.a compa 00000000 00000000 y\r\n");
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "comp.a compa 00000000 %08lu y\r\n", high);
  active.replace(active.find(line), line.size(), numbers);
  scratch.reset(active);
  writeWholeFile(scratch.newsbase("compa", ".cdx"), parts[0]);
  writeWholeFile(scratch.newsbase("compa"), parts[1]);
  removeFile(scratch.baseDir() + "fuzzer.nrc");

  runUntilFatal([&] {
    KillList kills;
    ReaderState state(scratch.settings(), kills);
    state.createGroupList();
    NewsGroup* group = state.groupList()->find("comp.a");
    TAVIK_FUZZ_CHECK(group != nullptr, "group listed");
    if (!state.openGroup(*group, noProgress())) return;
    ThreadList& threads = *state.threadList();
    int articles = 0;
    for (int t = 0; t < threads.count(); ++t) {
      Thread& thread = *threads.at(t);
      articles += thread.count();
      for (int i = 0; i < thread.count(); ++i) {
        std::unique_ptr<ArticleText> text = state.openArticle(thread, i, noProgress());
        if (!text) continue;
        for (int l = 0; l < text->lineCount(); ++l) text->displayText(l, 80);
      }
    }
    TAVIK_FUZZ_CHECK(articles == group->count(), "every article in one thread");
  });
}

}  // namespace tavik::fuzz
