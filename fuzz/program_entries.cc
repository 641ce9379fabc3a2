// Entries that run a program's own code over a scratch news base: tavbatch
// whole, tavexpir's history pass and group expiry, tavconv's reindexing.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "batch/unbatcher.h"
#include "convert/converter.h"
#include "expire/egroup.h"
#include "expire/expire_run.h"
#include "expire/group_expiry.h"
#include "expire/history_pass.h"
#include "expire/history_reader.h"
#include "fuzz/fuzz_entries.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/scratch_base.h"
#include "newsbase/active_file.h"
#include "newsbase/index_entry.h"
#include "platform/file.h"

namespace tavik::fuzz {
namespace {

// A fixed "now" keeps ages, and so every decision, the same on every replay.
constexpr int64_t kNow = 1700000000;

// Splits the text into lines with their line ends kept. A line that parseActiveLine refuses is
// dropped, and a last line without a line end is still parsed.
std::vector<ActiveLine> readActiveFields(const std::string& text) {
  std::vector<ActiveLine> fields;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? end : end + 1 - at);
    at = end == std::string::npos ? text.size() : end + 1;
    ActiveLine one;
    if (parseActiveLine(line, &one)) fields.push_back(one);
  }
  return fields;
}

// What every complete tavbatch run leaves: each native index holds exactly
// high - low records, each inside its group file and in file order, and,
// with SnewsCompat, one SNEWS index line per record.
void checkNewsBaseInStep(ScratchBase& base, bool snewsCompat) {
  for (const ActiveLine& group : readActiveFields(readWholeFile(base.baseDir() + "active"))) {
    const std::string index = readWholeFile(base.newsbase(group.file, ".cdx"));
    const int64_t groupSize = static_cast<int64_t>(readWholeFile(base.newsbase(group.file)).size());
    // The size is tied to the counters: low 2 and high 5 demand exactly three records, and a
    // partial record at the end fails too.
    TAVIK_FUZZ_CHECK(index.size() == IndexEntry::kBytes * (group.high - group.low),
                     "index of " + group.name + " holds high - low records");
    const std::string data = readWholeFile(base.newsbase(group.file));
    const std::string separator = snewsCompat ? "@@@@END\r\n" : "\x01\x01\x01\x01\r\n";
    // End of the part of the group file accounted for so far. An article of 100 bytes at offset 0
    // with the six-byte separator moves it to 106, where the next record must start.
    int64_t last = 0;
    for (std::size_t at = 0; at + IndexEntry::kBytes <= index.size(); at += IndexEntry::kBytes) {
      IndexEntry entry = IndexEntry::decodeHead(reinterpret_cast<const uint8_t*>(index.data()) + at);
      TAVIK_FUZZ_CHECK(entry.offset == last, "each record starts where the one before ended");
      TAVIK_FUZZ_CHECK(entry.offset + static_cast<int64_t>(entry.length) <= groupSize,
                       "record inside its group file");
      const std::size_t end = static_cast<std::size_t>(entry.offset) + entry.length;
      // The length is tested first, so a zero length at offset 0 never reaches data[end - 1] with
      // the index wrapped around.
      TAVIK_FUZZ_CHECK(entry.length > 0 && data[end - 1] == '\n', "an article ends with a line end");
      // An end equal to the file size is a valid position for compare, which then sees an empty
      // tail and reports a mismatch, so a missing last separator is caught.
      TAVIK_FUZZ_CHECK(data.compare(end, separator.size(), separator) == 0,
                       "a separator follows every article");
      last = static_cast<int64_t>(end + separator.size());
    }
    TAVIK_FUZZ_CHECK(last == groupSize, "every byte of a group file is covered by its index");
    if (snewsCompat) {
      const std::string snews = readWholeFile(base.newsbase(group.file, ".idx"));
      std::size_t lines = 0;
      for (char c : snews) lines += c == '\n';
      TAVIK_FUZZ_CHECK(lines == group.high - group.low, "one SNEWS line per record");
    }
  }
}

// What a run that checks for duplicates adds to the history: every line
// starts with an identifier free of blanks and control characters, no
// identifier is filed twice, and no line names a group twice.
void checkEachArticleOnce(ScratchBase& base) {
  const std::string history = readWholeFile(base.baseDir() + "history.snw");
  std::set<std::string> identifiers;
  std::size_t at = 0;
  while (at < history.size()) {
    std::size_t end = history.find('\n', at);
    if (end == std::string::npos) end = history.size();
    std::string_view line(history.data() + at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string_view> fields;
    // Runs of blanks give no empty fields, but the first field is kept even when empty. A line
    // that begins with a blank therefore still has its date at 1 and its first group at 2, and
    // fields[0] exists even on an empty line.
    for (std::size_t from = 0; from <= line.size();) {
      std::size_t blank = line.find(' ', from);
      if (blank == std::string_view::npos) blank = line.size();
      if (blank > from || fields.empty()) fields.push_back(line.substr(from, blank - from));
      from = blank + 1;
    }
    for (char c : fields[0]) {
      // As a signed char, bytes from 0x80 up would be negative and fail the comparison; unsigned,
      // they pass.
      const auto byte = static_cast<unsigned char>(c);
      TAVIK_FUZZ_CHECK(byte > ' ' && byte != 0x7F, "no control character in an identifier");
    }
    // Lines whose first field does not open with '<' are left out, since several articles without
    // an identifier may share the empty one.
    if (!fields[0].empty() && fields[0][0] == '<') {
      TAVIK_FUZZ_CHECK(identifiers.insert(std::string(fields[0])).second,
                       "an identifier is filed once");
    }
    std::set<std::string_view> groups;
    // Groups and article numbers alternate after identifier and date: for <dup@site> in kHistory,
    // i = 2 is comp.b and i = 4 is misc.test.
    for (std::size_t i = 2; i < fields.size(); i += 2) {
      TAVIK_FUZZ_CHECK(groups.insert(fields[i]).second, "a group once in a history line");
    }
  }
}

// An article in one group, one in two, and one without an identifier. They stand in the history
// before the run, so a second line for <dup@site> would fail checkEachArticleOnce.
const char kHistory[] =
    "<old@site> 1600000000 comp.a 00000001  \r\n"
    "<dup@site> 1690000000 comp.b 00000001  misc.test 00000001  \r\n"
    " 1690000000 junk 00000001  \r\n";

}  // namespace

// The first byte holds the options, the rest one or two batch files. Bit 1 sets SnewsCompat, 2, 4,
// 8 and 16 add the switches -d, -v, -n and -s, and 0x20 makes the batches two hours older. The
// stored files are checked only after a run that completed.
void fuzzBatch(const uint8_t* data, std::size_t size) {
  InputReader input(data, size);
  const uint8_t options = input.byte();
  std::vector<std::string_view> batches = splitParts(input.rest(), 2);
  ScratchBase& base = scratchBase();
  base.reset({}, kHistory);
  const bool snewsCompat = options & 1;
  base.settings().snewsCompat.set(snewsCompat ? "1" : "0");
  writeWholeFile(base.newsDir() + "b1", batches[0]);
  if (!batches[1].empty()) writeWholeFile(base.newsDir() + "b2", batches[1]);
  // Fresh batches may still be in transfer; old ones were broken off for good.
  if (options & 0x20) {
    for (const char* name : {"b1", "b2"}) {
      std::error_code error;
      const std::filesystem::path path = base.newsDir() + name;
      const auto changed = std::filesystem::last_write_time(path, error);
      if (!error) std::filesystem::last_write_time(path, changed - std::chrono::hours(2), error);
    }
  }

  std::vector<std::string> args = {"tavbatch"};
  const char* switches[] = {"-d", "-v", "-n", "-s"};
  for (int i = 0; i < 4; ++i) {
    // 2 << i runs through 2, 4, 8 and 16, so options 0x0A passes -d and -n.
    if (options & (2 << i)) args.push_back(switches[i]);
  }
  // The pointers lead into the strings of args, so args must be complete here and stay unchanged
  // during the run. The closing null is not counted in argc.
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  // tavbatch -n writes "history.tmp" in the current directory.
  const int cwd = open(".", O_RDONLY | O_DIRECTORY);
  if (cwd < 0 || chdir(base.root().c_str()) != 0) broken("cannot enter " + base.root());
  int exitCode = -1;
  bool completed = runUntilFatal([&] {
    Unbatcher unbatcher(base.settings());
    exitCode = unbatcher.run(static_cast<int>(argv.size() - 1), argv.data());
  });
  std::fflush(stdout);
  // Done before the early return below, so that a run that stopped midway also gives the process
  // its directory back for the next input.
  if (fchdir(cwd) != 0) broken("cannot go back");
  close(cwd);
  if (!completed) return;
  TAVIK_FUZZ_CHECK(exitCode == 0, "a run that does not stop ends with code 0");
  checkNewsBaseInStep(base, snewsCompat);
  // Without -d, and with the history written (-n writes history.tmp).
  if ((options & (2 | 8)) == 0) checkEachArticleOnce(base);
}

// Seven head bytes give the days of up to four groups, verbosity, history days and the high
// number; the rest is history text. HistoryReader reads it alone first, then historyPass rewrites
// it and the result must read back.
void fuzzHistoryExpire(const uint8_t* data, std::size_t size) {
  InputReader input(data, size);
  int8_t days[4];
  for (int8_t& d : days) d = static_cast<int8_t>(input.byte());
  const int verbose = input.byte() % 4;
  const int8_t historyDays = static_cast<int8_t>(input.byte());
  const uint8_t high = input.byte();
  const std::string_view history = input.rest();

  // The reader alone, over every line.
  const std::string path = scratchRoot() + "history.in";
  writeWholeFile(path, history);
  {
    std::unique_ptr<File> file = File::open(path, "rb");
    HistoryReader reader(*file);
    HistoryArticle article;
    long articles = 0;
    while (reader.next(&article)) {
      ++articles;
      TAVIK_FUZZ_CHECK(article.id.size() <= HistoryReader::kMaxWord, "identifier kept short");
      for (const HistoryCopy& copy : article.copies) {
        TAVIK_FUZZ_CHECK(copy.group.size() <= HistoryReader::kMaxWord, "group name kept short");
      }
    }
    TAVIK_FUZZ_CHECK(articles <= static_cast<long>(size), "no more articles than bytes");
  }

  // The pass over a news base whose groups hold articles 1 .. high.
  ScratchBase& base = scratchBase();
  base.reset(ScratchBase::activeText(0, high), history);
  ExpireRun run(base.settings());
  run.verbose = verbose;
  // Signed bytes reach down to -128; values under -2 are raised to -2, so byte 0x80 gives -2 while
  // 0xFF stays -1.
  run.historyDays = historyDays < -2 ? -2 : historyDays;
  bool completed = runUntilFatal([&] {
    EGroupList groups(base.settings().baseDir);
    run.groups = &groups;
    for (int i = 0; i < groups.count() && i < 4; ++i) {
      groups.at(i)->days = days[i] < -2 ? -2 : days[i];
    }
    historyPass(run, kNow);
    for (int i = 0; i < groups.count(); ++i) {
      const EGroup& group = *groups.at(i);
      TAVIK_FUZZ_CHECK(group.cutoff == 0 || group.days >= 0, "cutoff only in expired groups");
    }
    // run outlives groups, so the pointer is cleared before the list is destroyed at the end of
    // the lambda.
    run.groups = nullptr;
  });
  std::fflush(stdout);
  if (!completed) return;
  // The new file reads back, every entry naming a group of the active file.
  std::unique_ptr<File> file = File::open(base.baseDir() + "history.snw", "rb");
  TAVIK_FUZZ_CHECK(file != nullptr, "history file replaced");
  HistoryReader reader(*file);
  HistoryArticle article;
  while (reader.next(&article)) {
    TAVIK_FUZZ_CHECK(!article.copies.empty(), "an article left without copies is dropped");
  }
  TAVIK_FUZZ_CHECK(reader.skippedLines() == 0, "every line of the new file holds an article");
}

// The head is low, article count, cutoff and flags, then come the native index, SNEWS index and
// group file of comp.a. Flag 1 sets SnewsCompat, 2 update, 4 and 8 the verbosity from 0 to 3, 16
// an archive and 32 no expiry: 19 is SnewsCompat, update and archive at verbosity 0.
void fuzzSnewsExpire(const uint8_t* data, std::size_t size) {
  InputReader input(data, size);
  const uint8_t low = input.byte();
  const uint8_t articles = input.byte();
  const uint8_t cutoff = input.byte();
  const uint8_t flags = input.byte();
  std::vector<std::string_view> parts = splitParts(input.rest(), 3);

  ScratchBase& base = scratchBase();
  base.reset(ScratchBase::activeText(low, low + articles));
  writeWholeFile(base.newsbase("compa", ".cdx"), parts[0]);
  writeWholeFile(base.newsbase("compa", ".idx"), parts[1]);
  writeWholeFile(base.newsbase("compa"), parts[2]);
  base.settings().snewsCompat.set((flags & 1) ? "1" : "0");
  ExpireRun run(base.settings());
  run.update = flags & 2;
  run.verbose = (flags >> 2) & 3;
  if (flags & 16) run.archiveName = base.root() + "archive";

  bool completed = runUntilFatal([&] {
    EGroupList groups(base.settings().baseDir);
    run.groups = &groups;
    EGroup* group = findGroup(groups, "comp.a");
    TAVIK_FUZZ_CHECK(group != nullptr, "comp.a in the active file");
    group->days = (flags & 32) ? EGroup::kNoExpire : 5;
    // Counted from low: low 10 with byte 3 gives 13, while byte 0 stays 0. The byte is not tied to
    // the article count, so the cutoff can lie above high.
    group->cutoff = cutoff == 0 ? 0 : static_cast<uint32_t>(low) + cutoff;
    GroupCounts counts = expireGroup(run, *group);
    TAVIK_FUZZ_CHECK(counts.articlesAfter <= counts.articlesBefore, "articles only removed");
    TAVIK_FUZZ_CHECK(counts.bytesAfter <= counts.bytesBefore, "bytes only removed");
    TAVIK_FUZZ_CHECK(counts.bytesAfter >= 0 && counts.articlesAfter >= 0, "counts not negative");
    TAVIK_FUZZ_CHECK(group->low() <= group->high(), "low stays below high");
    if (run.update && group->low() != low) {
      const std::string file = readWholeFile(base.newsbase("compa"));
      TAVIK_FUZZ_CHECK(static_cast<long>(file.size()) == counts.bytesAfter, "group file cut by base");
      // What remains must be the tail of the input: 300 bytes cut to 120 must equal the last 120.
      // The sizes are compared first because the subtraction would wrap if the file had grown.
      TAVIK_FUZZ_CHECK(file.size() <= parts[2].size() &&
                           parts[2].substr(parts[2].size() - file.size()) == file,
                       "kept text unchanged");
    }
    run.groups = nullptr;
  });
  std::fflush(stdout);
  (void)completed;
}

// A word and a verbosity byte come before the SNEWS index, the group file and an optional active
// file, which selects the whole program instead of a direct reindexGroup call. The mask keeps
// count within 0 to 511, so it is never negative.
void fuzzSnewsConvert(const uint8_t* data, std::size_t size) {
  InputReader input(data, size);
  const int16_t count = static_cast<int16_t>(input.word() & 0x1FF);
  const bool verbose = input.byte() & 1;
  std::vector<std::string_view> parts = splitParts(input.rest(), 3);

  ScratchBase& base = scratchBase();
  base.reset(parts[2]);
  writeWholeFile(base.newsbase("compa", ".idx"), parts[0]);
  writeWholeFile(base.newsbase("compa"), parts[1]);
  if (!parts[2].empty()) {
    // The whole program over an active file of its own: tavconv reads it
    // with its own scan ("%s %s %ld %ld", 255 characters a line).
    char name[] = "tavconv";
    char verboseSwitch[] = "-v";
    char* argv[] = {name, verboseSwitch, nullptr};
    int exitCode = -1;
    bool completed = runUntilFatal([&] {
      Converter converter(base.settings());
      exitCode = converter.run(verbose ? 2 : 1, argv);
    });
    std::fflush(stdout);
    TAVIK_FUZZ_CHECK(!completed || exitCode == 0, "a run that does not stop ends with code 0");
    return;
  }
  bool completed = runUntilFatal([&] {
    Converter converter(base.settings());
    converter.setVerbose(verbose);
    converter.reindexGroup("compa", count);
  });
  std::fflush(stdout);
  if (!completed) return;
  const std::string index = readWholeFile(base.newsbase("compa", ".cdx"));
  // count comes from the input, independent of how many lines the SNEWS index holds, so a short or
  // damaged index must still give exactly count records.
  TAVIK_FUZZ_CHECK(index.size() == IndexEntry::kBytes * static_cast<std::size_t>(count),
                   "one record per article");
}

}  // namespace tavik::fuzz
