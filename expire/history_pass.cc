#include "expire/history_pass.h"

#include <cstdio>
#include <string>
#include <unordered_map>

#include "common/checked_file.h"
#include "common/fatal.h"
#include "common/visible_text.h"
#include "expire/egroup.h"
#include "expire/history_reader.h"
#include "newsbase/padded_number.h"
#include "platform/file.h"

namespace tavik {
namespace {

constexpr long kSecondsPerDay = 86400;

// ASCII folding, as tolower does in the C locale the programs run in,
// without a call per character.
void lowerCase(const std::string& text, std::string* lower) {
  lower->assign(text);
  for (char& c : *lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
}

// Group names compared without regard to case, the first of equal names in
// list order winning, as the linear search would find it.
class GroupIndex {
 public:
  explicit GroupIndex(const EGroupList& groups) {
    for (int i = 0; i < groups.count(); ++i) {
      lowerCase(groups.at(i)->name(), &key_);
      byName_.emplace(key_, groups.at(i));
    }
  }
  EGroup* find(const std::string& name) {
    lowerCase(name, &key_);
    auto it = byName_.find(key_);
    return it == byName_.end() ? nullptr : it->second;
  }

 private:
  std::unordered_map<std::string, EGroup*> byName_;
  std::string key_;  // reused: one lookup per copy of every article
};

// Whole days since time; a time edited beyond any real date counts as the
// furthest past or future instead of overflowing.
long ageInDays(int64_t now, long time) {
  int64_t elapsed = 0;
  if (__builtin_sub_overflow(now, static_cast<int64_t>(time), &elapsed)) {
    elapsed = time < 0 ? INT64_MAX : INT64_MIN;
  }
  return static_cast<long>(elapsed / kSecondsPerDay);
}

}  // namespace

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

  GroupIndex index(*run.groups);
  HistoryReader reader(*history);
  HistoryArticle article;
  std::string line;  // formatted without printf: one per article
  long articles = 0;
  while (reader.next(&article)) {
    ++articles;
    long age = ageInDays(now, article.time);
    if (run.kaCutId.empty() && run.historyDays >= 0 && !article.id.empty() &&
        age <= run.historyDays) {
      run.kaCutId = article.id;
    }
    if (run.verbose >= 2) std::printf("%s:%ld days old\n", visibleText(article.id).c_str(), age);
    bool written = false;
    for (const HistoryCopy& copy : article.copies) {
      EGroup* group = index.find(copy.group);
      if (group == nullptr) continue;
      HistoryDecision decision = decideCopy(*group, age, static_cast<uint32_t>(copy.number));
      if (run.verbose >= 2) {
        std::printf("%s:%s\n", visibleText(copy.group).c_str(), decisionName(decision));
      }
      if (decision == kRejected) continue;
      if (!written) {
        line.assign(article.id.c_str());  // as "%s" wrote it: up to a NUL
        line.push_back(' ');
        appendPadded(line, article.time, 0);
        line.push_back(' ');
        written = true;
      }
      line.append(copy.group.c_str());
      line.push_back(' ');
      appendPadded(line, copy.number, 8);
      line.append("  ");
    }
    if (written) {
      line.push_back('\n');
      out->write(line);
    }
    if (out->error()) run.outOfSpace("new history file");
  }
  run.finishTemporary(*out, "new history file");
  out.close();
  // Closed once renamed over, in the background: see expireGroup.
  std::unique_ptr<File> replaced = history.release();
  if (articles == 0) fatal("Empty history.snw file");
  run.renameFiles(run.settings.baseDir.path("history"), ".snw", ".tmp");
  replaced->closeInBackground();
}

}  // namespace tavik
