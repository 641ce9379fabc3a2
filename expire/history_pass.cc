#include "expire/history_pass.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/checked_file.h"
#include "common/fatal.h"
#include "common/visible_text.h"
#include "expire/egroup.h"
#include "expire/group_index.h"
#include "expire/history_reader.h"
#include "newsbase/padded_number.h"
#include "platform/file.h"

namespace tavik {
namespace {

constexpr long kSecondsPerDay = 86400;

// As "%s" writes a word: up to a NUL.
std::string_view asCString(std::string_view word) {
  if (word.empty()) return word;  // memchr of no bytes may still not take null
  const void* nul = std::memchr(word.data(), '\0', word.size());
  return nul == nullptr ? word
                        : word.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - word.data()));
}

// appendPadded(out, value, width) for a value read from text: most numbers
// of the file are already written that way, and are copied as they stand.
void appendNumber(std::string& out, long value, std::string_view text, int width) {
  const std::size_t size = text.size();
  bool digits = size > 0 && size <= 18;
  for (std::size_t i = 0; digits && i < size; ++i) digits = text[i] >= '0' && text[i] <= '9';
  const auto wide = static_cast<std::size_t>(width);
  const bool asWritten =
      digits && (size == wide || (size > wide && (text[0] != '0' || size == 1)));
  if (asWritten) {
    out.append(text);
  } else {
    appendPadded(out, value, width);
  }
}

}  // namespace

// Whole days since time; a time edited beyond any real date counts as the
// furthest past or future instead of overflowing.
long ageInDays(int64_t now, long time) {
  int64_t elapsed = 0;
  if (__builtin_sub_overflow(now, static_cast<int64_t>(time), &elapsed)) {
    elapsed = time < 0 ? INT64_MAX : INT64_MIN;
  }
  return static_cast<long>(elapsed / kSecondsPerDay);
}

const char* decisionName(HistoryDecision decision) {
  static const char* const kNames[] = {"rejected", "accepted", "first accepted"};
  return kNames[decision];
}

HistoryDecision decideCopy(EGroup& group, long age, uint32_t number) {
  if (group.days < 0) return kAccepted;
  if (age >= group.days) {
    // Expiry keeps the newest article whatever its age, and everything from
    // the cutoff on; their entries must stay with them.
    bool staysInGroup = number == group.high() ||
                        (group.cutoff != 0 && number >= group.cutoff && number <= group.high());
    if (staysInGroup) return kAccepted;
    return kRejected;
  }
  if (group.cutoff == 0) {
    group.cutoff = number;
    return kFirstAccepted;
  }
  return kAccepted;
}

void historyPass(ExpireRun& run, int64_t now) {
  if (run.verbose) std::printf("Reading history.snw\n");
  const std::string historyPath = run.settings.baseDir.path("history.snw");
  const std::string newPath = run.settings.baseDir.path("history.tmp");
  CheckedFile history;
  history.open(historyPath, "rb", "history file");
  CheckedFile out;
  out.open(newPath, "wb", "new history file");

  // Its writes are the system's copying into its cache: a writer thread's.
  out->writeBehind(WriteBehind::Order::kOwnFile);

  GroupIndex index(*run.groups);
  HistoryReader reader(*history);
  HistoryLine article;
  std::string lines;  // formatted without printf, written a buffer at a time
  lines.reserve(File::kBufferSize + 4 * HistoryReader::kMaxWord);
  long articles = 0;
  while (reader.nextLine(&article)) {
    ++articles;
    long age = ageInDays(now, article.time);
    if (run.kaCutId.empty() && run.historyDays >= 0 && !article.id.empty() &&
        age <= run.historyDays) {
      run.kaCutId = std::string(article.id);
    }
    if (run.verbose >= 2) {
      std::printf("%s:%ld days old\n", visibleText(article.id).c_str(), age);
    }
    bool written = false;
    for (const HistoryLine::Copy& copy : article.copies) {
      EGroup* group = index.find(copy.group);
      if (group == nullptr) continue;
      HistoryDecision decision = decideCopy(*group, age, static_cast<uint32_t>(copy.number));
      if (run.verbose >= 2) {
        std::printf("%s:%s\n", visibleText(copy.group).c_str(), decisionName(decision));
      }
      if (decision == kRejected) continue;
      if (!written) {
        lines.append(asCString(article.id));
        lines.push_back(' ');
        appendNumber(lines, article.time, article.timeText, 0);
        lines.push_back(' ');
        written = true;
      }
      lines.append(asCString(copy.group));
      lines.push_back(' ');
      appendNumber(lines, copy.number, copy.numberText, 8);
      lines.append("  ");
    }
    if (written) lines.push_back('\n');
    if (lines.size() >= File::kBufferSize) {
      out->write(lines);
      lines.clear();
      if (out->error()) run.outOfSpace("new history file");
    }
  }
  out->write(lines);
  if (out->error()) run.outOfSpace("new history file");
  run.finishTemporary(*out, "new history file");
  out.close();
  // Closed once renamed over, in the background: see expireGroup.
  std::unique_ptr<File> replaced = history.release();
  if (articles == 0) fatal("Empty history.snw file");
  run.renameFiles(run.settings.baseDir.path("history"), ".snw", ".tmp");
  replaced->closeInBackground();
}

}  // namespace tavik
