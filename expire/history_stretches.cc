#include "expire/history_stretches.h"

#include <algorithm>
#include <memory>
#include <string>

#include "expire/egroup.h"
#include "expire/group_index.h"
#include "expire/history_pass.h"
#include "expire/history_reader.h"
#include "platform/file.h"
#include "platform/parallel_work.h"

namespace tavik {
namespace {

// Below this a stretch costs less than the thread that would read it.
constexpr int64_t kStretchBytes = 4 << 20;

// The first cutoff of each group within its stretch: as the pass's
// decideCopy sets it, the number of the first copy young enough, where the
// group expires at all.
bool firstCutoffs(const std::string& path, int64_t from, int64_t to, int64_t now,
                  const EGroupList& groups, std::unordered_map<const EGroup*, uint32_t>* found) {
  std::unique_ptr<File> file = openHistoryStretch(path, from);
  if (!file) return false;
  GroupIndex index(groups);
  HistoryReader reader(*file);
  HistoryLine line;
  while (reader.nextLine(&line) && reader.lineStart() < to) {
    const long age = ageInDays(now, line.time);
    for (const HistoryLine::Copy& copy : line.copies) {
      EGroup* group = index.find(copy.group);
      if (group == nullptr || group->days < 0 || age >= group->days) continue;
      const auto number = static_cast<uint32_t>(copy.number);
      // A cutoff of 0 is none: the next young copy sets it.
      if (number != 0) found->emplace(group, number);
    }
  }
  return !file->error();
}

}  // namespace

std::unique_ptr<File> openHistoryStretch(const std::string& path, int64_t from) {
  std::unique_ptr<File> file = File::open(path, "rb");
  if (!file || file->textMode()) return nullptr;
  if (from > 0) {
    // The line holding from - 1 is the previous stretch's.
    if (!file->seek(from - 1)) return nullptr;
    std::string piece;
    bool complete = false;
    while (!complete && file->readLinePiece(piece, 16384, &complete)) {
    }
  }
  return file;
}

std::vector<uint32_t> HistoryStretches::cutoffs(const EGroupList& groups) const {
  std::vector<uint32_t> result(static_cast<std::size_t>(groups.count()), 0);
  for (int i = 0; i < groups.count(); ++i) {
    const std::size_t k = settingStretch(groups.at(i));
    if (k < count()) result[static_cast<std::size_t>(i)] = firsts[k].at(groups.at(i));
  }
  return result;
}

std::size_t HistoryStretches::settingStretch(const EGroup* group) const {
  for (std::size_t k = 0; k < firsts.size(); ++k) {
    if (firsts[k].count(group) != 0) return k;
  }
  return firsts.size();
}

HistoryStretches readHistoryStretches(const ExpireRun& run, int64_t now, std::size_t stretches) {
  const std::string path = run.settings.baseDir.path("history.snw");
  std::unique_ptr<File> history = File::open(path, "rb");
  if (!history || !history->canReadAt()) return {};
  const int64_t size = history->size();
  history.reset();
  if (size <= 0) return {};
  if (stretches == 0) stretches = static_cast<std::size_t>(std::max<int64_t>(1, size / kStretchBytes));
  HistoryStretches result;
  for (std::size_t k = 0; k < stretches; ++k) {
    result.bounds.push_back(size * static_cast<int64_t>(k) / static_cast<int64_t>(stretches));
  }
  result.bounds.push_back(INT64_MAX);  // the last runs to the end, however it grew
  result.firsts.resize(stretches);
  std::vector<char> read(stretches, 0);
  forEachOnThreads(stretches, std::min(stretches, kStretchThreads), [&](std::size_t k) {
    read[k] = firstCutoffs(path, result.bounds[k], result.bounds[k + 1], now, *run.groups,
                           &result.firsts[k]);
  });
  if (std::find(read.begin(), read.end(), 0) != read.end()) return {};
  return result;
}

}  // namespace tavik
