#pragma once

#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/settings.h"
#include "link/batch_writer.h"
#include "link/link_config.h"
#include "link/link_log.h"
#include "link/marks_file.h"
#include "link/nntp_client.h"

namespace tavik {

// tavlink fetch: for every group of the active file but junk, the articles
// the server has beyond the group's mark go into batches in NewsDir; a
// group fetched for the first time gives at most FetchFirst of its newest.
// A mark passes an article only once it is in a batch on the disk, or the
// server said it has no such article (423, 430), or it cannot be taken
// (empty, too big, a line too long: each logged). Any other answer stops
// the mark before it. A batch gathers the articles of as many groups as
// come before it reaches kBatchBytes or the run ends, and the marks of all
// of them move once it is committed: the syncs a commit needs are paid per
// batch, not per group.
class Fetcher {
 public:
  Fetcher(const Settings& settings, const LinkConfig& config, LinkLog& log, bool verbose);
  // False when the server could not be reached, refused the login, broke
  // off or gave numbers that cannot be used; what was complete by then is
  // kept.
  bool run();

  // Requests in flight at most: the server's replies then follow each other
  // without a round trip between them. At least half of them always are.
  static constexpr int kWindow = 64;
  // A batch is closed and committed at about this size.
  static constexpr std::size_t kBatchBytes = 4 * 1024 * 1024;
  // The largest article taken (as stored); reading stops past it.
  static constexpr std::size_t kMaxArticleBytes = 16777215;

 private:
  bool readGroups(std::vector<std::string>* groups);
  // How one group's fetch ended.
  enum class GroupEnd { kDone, kGroupFailed, kStop };
  GroupEnd fetchGroup(const std::string& group);
  // Commits the batch, then moves the pending marks and saves them.
  bool commit();

  const Settings& settings_;
  const LinkConfig& config_;
  LinkLog& log_;
  bool verbose_;
  // Set up by run for fetchGroup.
  NntpClient* client_ = nullptr;
  BatchWriter* writer_ = nullptr;
  MarksFile* marks_ = nullptr;
  std::string server_;
  // The Message-IDs already in a batch of this run: a cross-post met again
  // in a later group is not fetched twice, since tavbatch would file it twice.
  std::unordered_set<std::string> seen_;
  // Per group the mark that moves once the batch holding its articles is
  // committed.
  std::map<std::string, long> pending_;
  long total_ = 0;
};

}  // namespace tavik
