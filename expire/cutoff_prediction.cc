#include "expire/cutoff_prediction.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>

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
constexpr std::size_t kMaxThreads = 8;

// The first cutoff of each group within lines [from, to) (a line belongs
// to the stretch it begins in): as the pass's decideCopy sets it, the
// number of the first copy young enough, where the group expires at all.
bool firstCutoffs(const std::string& path, int64_t from, int64_t to, int64_t now,
                  const EGroupList& groups, std::unordered_map<const EGroup*, uint32_t>* found) {
  std::unique_ptr<File> file = File::open(path, "rb");
  if (!file || file->textMode()) return false;
  if (from > 0) {
    // The line holding from - 1 is the previous stretch's.
    if (!file->seek(from - 1)) return false;
    std::string piece;
    bool complete = false;
    while (!complete && file->readLinePiece(piece, 16384, &complete)) {
    }
  }
  GroupIndex index(groups);
  HistoryReader reader(*file);
  HistoryLine line;
  while (file->tell() < to && reader.nextLine(&line)) {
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

std::vector<uint32_t> predictCutoffs(const ExpireRun& run, int64_t now, std::size_t stretches) {
  const EGroupList& groups = *run.groups;
  const std::string path = run.settings.baseDir.path("history.snw");
  std::unique_ptr<File> history = File::open(path, "rb");
  if (!history || !history->canReadAt()) return {};
  const int64_t size = history->size();
  history.reset();
  if (size <= 0) return {};
  if (stretches == 0) {
    stretches = static_cast<std::size_t>(
        std::clamp<int64_t>(size / kStretchBytes, 1, static_cast<int64_t>(kMaxThreads)));
  }
  std::vector<std::unordered_map<const EGroup*, uint32_t>> found(stretches);
  std::vector<char> read(stretches, 0);
  forEachOnThreads(stretches, std::min(stretches, kMaxThreads), [&](std::size_t k) {
    const int64_t from = size * static_cast<int64_t>(k) / static_cast<int64_t>(stretches);
    const int64_t to = size * static_cast<int64_t>(k + 1) / static_cast<int64_t>(stretches);
    read[k] = firstCutoffs(path, from, k + 1 == stretches ? INT64_MAX : to, now, groups, &found[k]);
  });
  if (std::find(read.begin(), read.end(), 0) != read.end()) return {};
  std::vector<uint32_t> cutoffs(static_cast<std::size_t>(groups.count()), 0);
  for (int i = 0; i < groups.count(); ++i) {
    for (const auto& stretch : found) {
      auto it = stretch.find(groups.at(i));
      if (it == stretch.end()) continue;
      cutoffs[static_cast<std::size_t>(i)] = it->second;
      break;
    }
  }
  return cutoffs;
}

}  // namespace tavik
