#include "newsbase/group_repair.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "common/fatal.h"
#include "common/ini_item.h"
#include "newsbase/article_scanner.h"
#include "newsbase/index_entry.h"
#include "newsbase/snews_index.h"
#include "platform/file.h"
#include "platform/environment.h"
#include "platform/file_system.h"

namespace tavik {
namespace {

constexpr std::string_view kSnewsSeparator = "@@@@END\r\n";
constexpr std::string_view kNativeSeparator = "\x01\x01\x01\x01\r\n";
// A history line longer than this is read no further: the numbers needed
// are those of real lines, which stay far shorter.
constexpr std::size_t kHistoryLineLimit = 256 * 1024;

using RecordedLookup = std::function<const RecordedHighs*()>;

std::string lowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return lower;
}

[[noreturn]] void repairFailed(const std::string& path, int error) {
  fatal("Disk error repairing news base\n" + path + ": " + errorText(error));
}

void truncateOrStop(File& file, int64_t length) {
  if (!file.truncate(length)) repairFailed(file.path(), file.lastError());
}

// The length of the separator at `at` in data, or 0 when there is none.
int64_t separatorAt(File& data, int64_t at) {
  char tail[16] = {};
  const int64_t size = data.size();
  if (at > size || !data.seek(at)) return 0;
  const std::size_t got =
      data.read(tail, static_cast<std::size_t>(std::min<int64_t>(size - at, kSnewsSeparator.size())));
  const std::string_view after(tail, got);
  if (after.substr(0, kSnewsSeparator.size()) == kSnewsSeparator) {
    return static_cast<int64_t>(kSnewsSeparator.size());
  }
  if (after.substr(0, kNativeSeparator.size()) == kNativeSeparator) {
    return static_cast<int64_t>(kNativeSeparator.size());
  }
  return 0;
}

// True when the index's last record ends, with its separator, where the
// group file ends (an empty index: an empty group file).
bool indexDescribes(const std::string& indexPath, const std::string& groupPath) {
  std::unique_ptr<File> index = File::open(indexPath, "rb");
  std::unique_ptr<File> data = File::open(groupPath, "rb");
  if (!index || !data) return false;
  const int64_t records = index->size() / static_cast<int64_t>(IndexEntry::kBytes);
  if (records == 0) return data->size() == 0;
  IndexEntry last;
  if (!index->seek((records - 1) * static_cast<int64_t>(IndexEntry::kBytes)) ||
      !last.read(*index, nullptr) || last.offset < 0) {
    return false;
  }
  const int64_t end = static_cast<int64_t>(last.offset) + last.length;
  const int64_t separator = separatorAt(*data, end);
  return separator > 0 && end + separator == data->size();
}

// The offset of the last line of a SNEWS index, or -1 when it has none.
long lastSnewsOffset(const std::string& path);

// True when the SNEWS index at snewsPath belongs with the native index at
// indexPath: its last line and the last record name the same offset (one
// without lines is taken as belonging).
bool snewsIndexMatches(const std::string& snewsPath, const std::string& indexPath) {
  const long offset = lastSnewsOffset(snewsPath);
  if (offset < 0) return true;
  std::unique_ptr<File> index = File::open(indexPath, "rb");
  if (!index) return false;
  const int64_t records = index->size() / static_cast<int64_t>(IndexEntry::kBytes);
  IndexEntry last;
  return records > 0 && index->seek((records - 1) * static_cast<int64_t>(IndexEntry::kBytes)) &&
         last.read(*index, nullptr) && last.offset == offset;
}

// Throws away an expiry that had not begun its replacements, or finishes one
// that had. The renames need not reach the disk in the order they were made,
// so which files are new is told by what describes what, not by which
// temporaries are left. ".tdx" goes last when throwing away and ".tmp"
// before ".itx" when finishing, so a stop between two steps leaves the same
// decision for the next attempt.
void settleTemporaries(const BaseGroup& group) {
  FileSystem& fs = FileSystem::current();
  auto present = [&](const char* extension) { return fs.exists(group.filePath(extension)); };
  auto drop = [&](std::initializer_list<const char*> extensions) {
    int error = 0;
    for (const char* extension : extensions) fs.remove(group.filePath(extension), &error);
  };
  auto move = [&](const char* from, const char* to) {
    int error = 0;
    if (!fs.rename(group.filePath(from), group.filePath(to), &error)) {
      fatal("Cannot rename " + group.filePath(from) + " to " + group.filePath(to) + "\n" +
            errorText(error));
    }
  };
  if (present(".tdx")) {
    // The new index is not in place; the new group file may be, when its
    // rename reached the disk and the index's did not.
    if (!present(".tmp") && indexDescribes(group.filePath(".tdx"), group.filePath("")) &&
        !indexDescribes(group.filePath(".cdx"), group.filePath(""))) {
      move(".tdx", ".cdx");
      if (present(".itx")) move(".itx", ".idx");
      return;
    }
    drop({".tmp", ".itx", ".tdx"});
    return;
  }
  if (present(".tmp")) {
    // The index in place must be the new one: one that does not describe
    // the new group file (its ".tdx" lost some other way than by its
    // rename) is the old one, and the expiry is thrown away after all.
    if (!indexDescribes(group.filePath(".cdx"), group.filePath(".tmp"))) {
      drop({".tmp", ".itx"});
      return;
    }
    move(".tmp", "");
  }
  if (present(".itx")) {
    if (snewsIndexMatches(group.filePath(".itx"), group.filePath(".cdx"))) {
      move(".itx", ".idx");
    } else {
      drop({".itx"});
    }
  }
}

// Position of the last line feed before `before`, or -1; read a block at a
// time, since a damaged file may hold megabytes without one.
int64_t previousLineFeed(File& file, int64_t before) {
  char block[4096];
  int64_t end = before;
  while (end > 0) {
    const int64_t from = std::max<int64_t>(0, end - static_cast<int64_t>(sizeof block));
    const std::size_t want = static_cast<std::size_t>(end - from);
    if (!file.seek(from) || file.read(block, want) != want) return -1;
    for (std::size_t i = want; i > 0; --i) {
      if (block[i - 1] == '\n') return from + static_cast<int64_t>(i - 1);
    }
    end = from;
  }
  return -1;
}

// The start of the last complete line before end and its offset and
// number; false when there is none or it does not parse.
bool lastSnewsLine(File& file, int64_t end, int64_t* start, long* offset, long* number) {
  if (end <= 0) return false;
  *start = previousLineFeed(file, end - 1) + 1;
  char head[64] = {};
  const std::size_t want = static_cast<std::size_t>(std::min<int64_t>(end - *start, 63));
  return file.seek(*start) && file.read(head, want) == want &&
         parseSnewsOffsetAndNumber(std::string_view(head, want), offset, number);
}

long lastSnewsOffset(const std::string& path) {
  std::unique_ptr<File> file = File::open(path, "rb");
  if (!file) return -1;
  int64_t start = 0;
  long offset = 0;
  long number = 0;
  const int64_t end = previousLineFeed(*file, file->size()) + 1;
  return lastSnewsLine(*file, end, &start, &offset, &number) ? offset : -1;
}

// The last line a SNEWS index keeps: its number (0 when it keeps none)
// and offset.
struct SnewsTail {
  long number = 0;
  long offset = 0;
};

// Cuts a partial last line, then every line numbered past high.
SnewsTail cutSnewsIndex(const std::string& path, uint32_t high) {
  SnewsTail kept;
  std::unique_ptr<File> file = File::open(path, "r+b");
  if (!file) return kept;
  const int64_t size = file->size();
  int64_t end = previousLineFeed(*file, size) + 1;
  while (end > 0) {
    int64_t start = 0;
    long offset = 0;
    long number = 0;
    if (!lastSnewsLine(*file, end, &start, &offset, &number)) break;
    if (number <= static_cast<long>(high)) {
      kept = {number, offset};
      break;
    }
    end = start;
  }
  if (end != size) truncateOrStop(*file, end);
  return kept;
}

// Whether the SNEWS index's last line is that of the record of its number:
// one whose rename reached the disk without its group file's and index's
// (or the other way round) names other offsets, or numbers gone.
bool snewsTailFits(const BaseGroup& group, File& index, const SnewsTail& tail) {
  if (tail.number == 0) return true;
  if (tail.number <= static_cast<long>(group.low())) return false;
  IndexEntry entry;
  return index.seek(static_cast<int64_t>(tail.number - group.low() - 1) * IndexEntry::kBytes) &&
         entry.read(index, nullptr) && entry.offset == tail.offset;
}

// The filing time of each article of group (lower case) numbered from
// `from` on, from the history lines that name it.
std::unordered_map<uint32_t, int64_t> readFilingTimes(const std::string& historyPath,
                                                      const std::string& group, uint32_t from);

// A SNEWS index that lost lines the native index has (a power loss can take
// the last writes of one file and not of another) gets them again from the
// records: the offset and number from the record, the time from the
// article's history line (else now), the Subject line from its header.
void completeSnewsIndex(const BaseGroup& group, File& index, long lastNumber,
                        const std::string& historyPath) {
  const uint32_t low = group.low();
  const uint32_t high = group.high();
  uint32_t next = std::max<uint32_t>(static_cast<uint32_t>(std::max<long>(lastNumber, 0)), low) + 1;
  // A missing one is not made: the programs report it.
  if (next > high || !FileSystem::current().exists(group.filePath(".idx"))) return;
  std::unique_ptr<File> data = File::open(group.filePath(""), "rb");
  if (!data) return;
  const std::unordered_map<uint32_t, int64_t> times =
      readFilingTimes(historyPath, lowerAscii(group.name()), next);
  const int64_t now = currentTime();
  ArticleScanner scanner;
  ParseLine separator("@@@@END");
  StringParseLine subjectLine("Subject:", 512, ParseLine::kWholeLine);
  const ParseLineList extra = {&subjectLine};
  std::string lines;
  for (uint32_t number = next; number <= high; ++number) {
    IndexEntry entry;
    if (!index.seek(static_cast<int64_t>(number - low - 1) * IndexEntry::kBytes) ||
        !entry.read(index, nullptr) || entry.offset < 0 || !data->seek(entry.offset) ||
        !scanner.scanArticle(*data, static_cast<int32_t>(entry.length), separator, &extra)) {
      break;
    }
    auto time = times.find(number);
    appendSnewsIndexLine(lines, entry.offset, number, time != times.end() ? time->second : now,
                         subjectLine.found() ? subjectLine.value() : std::string_view());
  }
  if (lines.empty()) return;
  std::unique_ptr<File> out = File::open(group.filePath(".idx"), "ab");
  if (!out || !out->write(lines) || !out->flush()) {
    repairFailed(group.filePath(".idx"), out ? out->lastError() : errno);
  }
}

// The group file ends with the separator of its last record (or is empty
// when it has none): text after it was never indexed.
void cutUnindexedText(const BaseGroup& group, File& index, int64_t records) {
  std::unique_ptr<File> data = File::open(group.filePath(""), "r+b");
  if (!data) return;
  const int64_t size = data->size();
  int64_t end = 0;
  if (records > 0) {
    IndexEntry last;
    if (!index.seek((records - 1) * static_cast<int64_t>(IndexEntry::kBytes)) ||
        !last.read(index, nullptr) || last.offset < 0) {
      return;
    }
    end = static_cast<int64_t>(last.offset) + last.length;
    if (end > size) return;  // not ours to mend: the index is corrupt
    const int64_t separator = separatorAt(*data, end);
    // No separator where the record ends: a corrupt index, left alone.
    if (separator == 0) return;
    end += separator;
  }
  if (size > end) truncateOrStop(*data, end);
}

bool bringIntoStep(BaseGroup& group, bool snewsCompat, bool afterInterruptedExpiry,
                   const RecordedLookup& recorded, const std::string& historyPath) {
  if (afterInterruptedExpiry) settleTemporaries(group);

  std::unique_ptr<File> index = File::open(group.filePath(".cdx"), "r+b");
  if (!index) return false;
  constexpr int64_t kRecord = static_cast<int64_t>(IndexEntry::kBytes);
  const int64_t size = index->size();
  const int64_t records = size / kRecord;
  const int64_t counted = group.count();
  int64_t keep = records;
  bool changed = false;
  if (records > counted) {
    keep = counted;
    const RecordedHighs* highs = recorded();
    int64_t committed = 0;
    if (highs != nullptr) {
      auto found = highs->find(lowerAscii(group.name()));
      if (found != highs->end() && found->second > group.high()) {
        committed = static_cast<int64_t>(found->second - group.high());
      }
    }
    std::unique_ptr<File> data = File::open(group.filePath(""), "rb");
    const int64_t groupSize = data ? data->size() : 0;
    index->seek(counted * kRecord);
    IndexEntry entry;
    // Only whole articles: a power loss can keep a record and lose the end
    // of its text.
    while (keep < records && keep - counted < committed &&
           static_cast<int64_t>(group.high()) + (keep - counted) < INT32_MAX &&
           entry.read(*index, nullptr) && entry.offset >= 0 &&
           entry.offset + static_cast<int64_t>(entry.length) <= groupSize && data &&
           separatorAt(*data, entry.offset + static_cast<int64_t>(entry.length)) > 0) {
      ++keep;
    }
    if (keep > counted) {
      group.setHigh(group.high() + static_cast<uint32_t>(keep - counted));
      changed = true;
    }
  } else if (records < counted && afterInterruptedExpiry) {
    group.setLow(group.high() - static_cast<uint32_t>(records));
    changed = true;
  }
  // Index first, then the text it no longer covers, then the SNEWS lines:
  // each step is decided from the ones before, so a stop between them is
  // finished by the next repair.
  if (keep * kRecord != size) truncateOrStop(*index, keep * kRecord);
  // A short index without an interrupted expiry is corrupt: left for the
  // programs to report.
  if (records >= counted || afterInterruptedExpiry) cutUnindexedText(group, *index, keep);
  if (snewsCompat) {
    SnewsTail tail = cutSnewsIndex(group.filePath(".idx"), group.high());
    if (records >= counted || afterInterruptedExpiry) {
      if (!snewsTailFits(group, *index, tail)) {
        // Not this index's lines: made anew from the records.
        if (std::unique_ptr<File> idx = File::open(group.filePath(".idx"), "r+b")) {
          truncateOrStop(*idx, 0);
        }
        tail = SnewsTail();
      }
      completeSnewsIndex(group, *index, tail.number, historyPath);
    }
  }
  return changed;
}

}  // namespace

namespace {

// Calls take with the words of every history line: the identifier (none
// when the line begins with a blank), the filing time, then group and number
// pairs; false when the file cannot be opened or read.
bool forEachHistoryLine(const std::string& historyPath,
                        const std::function<void(const std::vector<std::string_view>&, bool)>& take) {
  std::unique_ptr<File> history = File::open(historyPath, "rb");
  if (!history) return false;
  std::string line;
  std::string piece;
  bool complete = true;
  std::vector<std::string_view> words;
  while (history->readLinePiece(piece, 16384, &complete)) {
    line = piece;
    while (!complete && history->readLinePiece(piece, 16384, &complete)) {
      if (line.size() < kHistoryLineLimit) line += piece;
    }
    words.clear();
    std::string_view rest = line;
    const bool hasId = !rest.empty() && rest[0] != ' ' && rest[0] != '\t';
    while (!rest.empty()) {
      std::size_t start = rest.find_first_not_of(" \t\r\n");
      if (start == std::string_view::npos) break;
      rest.remove_prefix(start);
      std::size_t end = std::min(rest.find_first_of(" \t\r\n"), rest.size());
      words.push_back(rest.substr(0, end));
      rest.remove_prefix(end);
    }
    take(words, hasId);
  }
  return !history->error();
}

// A number of up to 10 digits; false for anything else.
bool historyNumber(std::string_view text, unsigned long* value) {
  if (text.empty() || text.size() > 10 ||
      text.find_first_not_of("0123456789") != std::string_view::npos) {
    return false;
  }
  *value = std::strtoul(std::string(text).c_str(), nullptr, 10);
  return *value <= UINT32_MAX;
}

std::unordered_map<uint32_t, int64_t> readFilingTimes(const std::string& historyPath,
                                                      const std::string& group, uint32_t from) {
  std::unordered_map<uint32_t, int64_t> times;
  if (historyPath.empty()) return times;
  forEachHistoryLine(historyPath, [&](const std::vector<std::string_view>& words, bool hasId) {
    const std::size_t first = hasId ? 2 : 1;
    if (words.size() < first) return;
    unsigned long time = 0;
    if (!historyNumber(words[first - 1], &time)) return;
    for (std::size_t at = first; at + 1 < words.size(); at += 2) {
      unsigned long number = 0;
      if (historyNumber(words[at + 1], &number) && number >= from &&
          lowerAscii(words[at]) == group) {
        times[static_cast<uint32_t>(number)] = static_cast<int64_t>(time);
      }
    }
  });
  return times;
}

}  // namespace

bool readRecordedHighs(const std::string& historyPath, RecordedHighs* highs) {
  return forEachHistoryLine(historyPath, [&](const std::vector<std::string_view>& words,
                                             bool hasId) {
    for (std::size_t at = hasId ? 2 : 1; at + 1 < words.size(); at += 2) {
      unsigned long value = 0;
      if (!historyNumber(words[at + 1], &value)) continue;
      uint32_t& high = (*highs)[lowerAscii(words[at])];
      high = std::max(high, static_cast<uint32_t>(value));
    }
  });
}

bool bringGroupIntoStep(BaseGroup& group, bool snewsCompat, bool afterInterruptedExpiry,
                        const RecordedHighs* recorded, const std::string& historyPath) {
  return bringIntoStep(group, snewsCompat, afterInterruptedExpiry, [recorded] { return recorded; },
                       historyPath);
}

void cutPartialHistoryLine(const std::string& historyPath) {
  std::unique_ptr<File> history = File::open(historyPath, "r+b");
  if (!history) return;
  const int64_t size = history->size();
  char last = '\n';
  if (size <= 0 || !history->seek(size - 1) || history->read(&last, 1) != 1 || last == '\n') {
    return;
  }
  truncateOrStop(*history, previousLineFeed(*history, size) + 1);
}

void cutGroupBack(const BaseGroup& group, int64_t groupFileSize, bool snewsCompat) {
  if (std::unique_ptr<File> index = File::open(group.filePath(".cdx"), "r+b")) {
    truncateOrStop(*index, static_cast<int64_t>(group.count()) * IndexEntry::kBytes);
  }
  if (std::unique_ptr<File> data = File::open(group.filePath(""), "r+b")) {
    truncateOrStop(*data, groupFileSize);
  }
  if (snewsCompat) cutSnewsIndex(group.filePath(".idx"), group.high());
}

bool bringNewsBaseIntoStep(BaseGroupList& groups, const std::string& baseDir, bool snewsCompat,
                           bool afterInterruptedExpiry) {
  std::unique_ptr<RecordedHighs> highs;
  // Read once, and only when some index holds uncounted records.
  RecordedLookup lookup = [&]() -> const RecordedHighs* {
    if (!highs) {
      highs = std::make_unique<RecordedHighs>();
      if (!readRecordedHighs(baseDir + "history.snw", highs.get())) {
        fatal("Error reading history file\n" + baseDir + "history.snw");
      }
    }
    return highs.get();
  };
  bool changed = false;
  const int settled = afterInterruptedExpiry ? groups.groups().count() : 0;
  for (int i = 0; i < groups.groups().count(); ++i) {
    changed = bringIntoStep(*groups.groups().at(i), snewsCompat, afterInterruptedExpiry, lookup,
                            baseDir + "history.snw") ||
              changed;
  }
  // The renames that settled an expiry must be on the disk before its mark
  // can go.
  int error = 0;
  if (settled > 0 && !FileSystem::current().syncDirectory(baseDir + "newsbase/", &error)) {
    repairFailed(baseDir + "newsbase/", error);
  }
  return changed;
}

void settleInterruptedExpiry(const DirIniItem& baseDir, bool snewsCompat) {
  if (!expiryMarkPresent(baseDir.value())) return;
  BaseGroupList groups(baseDir, [](const ActiveLine& fields, const std::string& newsbaseDir) {
    return new BaseGroup(fields, newsbaseDir);
  });
  bringNewsBaseIntoStep(groups, baseDir.value(), snewsCompat, true);
  groups.writeActive();
  clearExpiryMark(baseDir.value());
}

std::string expiryMarkPath(const std::string& baseDir) { return baseDir + "expire.run"; }

bool expiryMarkPresent(const std::string& baseDir) {
  return FileSystem::current().exists(expiryMarkPath(baseDir));
}

void setExpiryMark(const std::string& baseDir) {
  int error = 0;
  std::unique_ptr<File> mark = File::open(expiryMarkPath(baseDir), "wb", &error);
  if (!mark) fatal("Cannot create " + expiryMarkPath(baseDir) + "\n" + errorText(error));
  if (!mark->sync() || !mark->close()) {
    fatal("Cannot create " + expiryMarkPath(baseDir) + "\n" + errorText(mark->lastError()));
  }
  // Its name too, before anything it warns of can reach the disk.
  if (!FileSystem::current().syncDirectoryOf(expiryMarkPath(baseDir), &error)) {
    fatal("Cannot create " + expiryMarkPath(baseDir) + "\n" + errorText(error));
  }
}

void clearExpiryMark(const std::string& baseDir) {
  int ignored = 0;
  FileSystem::current().remove(expiryMarkPath(baseDir), &ignored);
}

}  // namespace tavik
