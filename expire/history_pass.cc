#include "expire/history_pass.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <vector>
#include <cstring>
#include <string>
#include <string_view>

#include "common/checked_file.h"
#include "common/fatal.h"
#include "common/visible_text.h"
#include "expire/history_stretches.h"
#include "expire/egroup.h"
#include "expire/group_index.h"
#include "expire/history_reader.h"
#include "newsbase/padded_number.h"
#include "platform/file.h"
#include "platform/parallel_work.h"

namespace tavik {
namespace {

constexpr long kSecondsPerDay = 86400;
constexpr int64_t kWritebackBytes = 8 << 20;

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

namespace {

// decideCopy with the group's cutoff as the pass has it at that line.
HistoryDecision decideWith(const EGroup& group, uint32_t* cutoff, long age, uint32_t number) {
  if (group.days < 0) return kAccepted;
  if (age >= group.days) {
    // Expiry keeps the newest article whatever its age, and everything from
    // the cutoff on; their entries must stay with them.
    bool staysInGroup = number == group.high() ||
                        (*cutoff != 0 && number >= *cutoff && number <= group.high());
    if (staysInGroup) return kAccepted;
    return kRejected;
  }
  if (*cutoff == 0) {
    *cutoff = number;
    return kFirstAccepted;
  }
  return kAccepted;
}

// Appends the line as it stays, with the copies decide keeps (nothing when
// none stays); decide(group, number) gives the decision of one copy.
template <class Decide>
void keepLine(const HistoryLine& article, GroupIndex& index, int verbose, std::string& lines,
              Decide decide) {
  bool written = false;
  for (const HistoryLine::Copy& copy : article.copies) {
    EGroup* group = index.find(copy.group);
    if (group == nullptr) continue;
    HistoryDecision decision = decide(*group, static_cast<uint32_t>(copy.number));
    if (verbose >= 2) {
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
}

bool startsKa9qCut(const ExpireRun& run, const HistoryLine& article, long age) {
  return run.historyDays >= 0 && !article.id.empty() && age <= run.historyDays;
}

// What one stretch of the history keeps, made on a thread of its own.
struct StretchPass {
  std::string lines;
  std::string kaCutId;
  long articles = 0;
  bool read = false;
};

// The groups' cutoffs as the pass has them where stretch k begins: set
// where an earlier stretch set them, else 0 until this one does.
void passStretch(const ExpireRun& run, const HistoryStretches& stretches, std::size_t k,
                 const std::vector<uint32_t>& cutoffs, const std::vector<std::size_t>& setting,
                 int64_t now, StretchPass* out) {
  const EGroupList& groups = *run.groups;
  std::unique_ptr<File> file =
      openHistoryStretch(run.settings.baseDir.path("history.snw"), stretches.bounds[k]);
  if (!file) return;
  std::unordered_map<const EGroup*, uint32_t> cutoff;
  for (int i = 0; i < groups.count(); ++i) {
    const auto at = static_cast<std::size_t>(i);
    cutoff[groups.at(i)] = setting[at] < k ? cutoffs[at] : 0;
  }
  GroupIndex index(groups);
  HistoryReader reader(*file);
  HistoryLine article;
  const int64_t to = stretches.bounds[k + 1];
  while (reader.nextLine(&article) && reader.lineStart() < to) {
    ++out->articles;
    const long age = ageInDays(now, article.time);
    if (out->kaCutId.empty() && startsKa9qCut(run, article, age)) {
      out->kaCutId = std::string(article.id);
    }
    keepLine(article, index, 0, out->lines, [&](EGroup& group, uint32_t number) {
      return decideWith(group, &cutoff[&group], age, number);
    });
  }
  out->read = !file->error();
}

}  // namespace

HistoryDecision decideCopy(EGroup& group, long age, uint32_t number) {
  return decideWith(group, &group.cutoff, age, number);
}

void historyPass(ExpireRun& run, int64_t now, const HistoryStretches* stretches) {
  if (run.verbose) std::printf("Reading history.snw\n");
  const std::string historyPath = run.settings.baseDir.path("history.snw");
  const std::string newPath = run.settings.baseDir.path("history.tmp");
  CheckedFile history;
  history.open(historyPath, "rb", "history file");
  CheckedFile out;
  out.open(newPath, "wb", "new history file");

  // Its writes are the system's copying into its cache: a writer thread's.
  out->writeBehind(WriteBehind::Order::kOwnFile);

  long articles = 0;
  int64_t flushed = 0;
  int64_t syncStarted = 0;
  auto writeOut = [&](std::string& lines) {
    out->write(lines);
    if (out->error()) run.outOfSpace("new history file");
    // The disk takes what is written while the rest is read, instead of
    // all of it in the sync at the end.
    flushed += static_cast<int64_t>(lines.size());
    lines.clear();
    if (flushed - syncStarted >= kWritebackBytes) {
      out->startSync();
      syncStarted = flushed;
    }
  };
  if (stretches != nullptr && stretches->usable() && run.verbose < 2) {
    // The stretches a few at a time on threads of their own, each kept in
    // memory until it is written in its turn.
    const EGroupList& groups = *run.groups;
    const std::vector<uint32_t> cutoffs = stretches->cutoffs(groups);
    std::vector<std::size_t> setting;
    for (int i = 0; i < groups.count(); ++i) setting.push_back(stretches->settingStretch(groups.at(i)));
    const std::size_t count = stretches->count();
    for (std::size_t first = 0; first < count; first += kStretchThreads) {
      const std::size_t window = std::min(kStretchThreads, count - first);
      std::vector<StretchPass> passes(window);
      forEachOnThreads(window, window, [&](std::size_t i) {
        passStretch(run, *stretches, first + i, cutoffs, setting, now, &passes[i]);
      });
      for (StretchPass& pass : passes) {
        if (!pass.read) fatal("Cannot read history file\n" + historyPath);
        articles += pass.articles;
        if (run.kaCutId.empty()) run.kaCutId = pass.kaCutId;
        writeOut(pass.lines);
      }
    }
    for (int i = 0; i < groups.count(); ++i) {
      const auto at = static_cast<std::size_t>(i);
      if (setting[at] < count) groups.at(i)->cutoff = cutoffs[at];
    }
  } else {
    GroupIndex index(*run.groups);
    HistoryReader reader(*history);
    HistoryLine article;
    std::string lines;  // formatted without printf, written a buffer at a time
    lines.reserve(File::kBufferSize + 4 * HistoryReader::kMaxWord);
    while (reader.nextLine(&article)) {
      ++articles;
      const long age = ageInDays(now, article.time);
      if (run.kaCutId.empty() && startsKa9qCut(run, article, age)) {
        run.kaCutId = std::string(article.id);
      }
      if (run.verbose >= 2) {
        std::printf("%s:%ld days old\n", visibleText(article.id).c_str(), age);
      }
      keepLine(article, index, run.verbose, lines, [&](EGroup& group, uint32_t number) {
        return decideCopy(group, age, number);
      });
      if (lines.size() >= File::kBufferSize) writeOut(lines);
    }
    writeOut(lines);
  }
  run.finishTemporary(*out, "new history file");
  out.close();
  // Closed once renamed over, lingering: see expireGroup.
  std::unique_ptr<File> replaced = history.release();
  if (articles == 0) fatal("Empty history.snw file");
  run.renameFiles(run.settings.baseDir.path("history"), ".snw", ".tmp");
  replaced->closeLingering();
}

}  // namespace tavik
