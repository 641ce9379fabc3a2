#pragma once

#include <string>
#include <vector>

#include "common/settings.h"
#include "link/link_config.h"
#include "link/link_log.h"

namespace tavik {

// tavlink fetch: for every group of the active file but junk, the articles
// the server has beyond the group's mark go into batches in NewsDir; a
// group fetched for the first time gives at most FetchFirst of its newest.
// A mark moves only after the batch holding its articles is on the disk.
class Fetcher {
 public:
  Fetcher(const Settings& settings, const LinkConfig& config, LinkLog& log, bool verbose);
  // False when the server could not be reached, refused the login or broke
  // off; what was complete by then is kept.
  bool run();

  // Requests in flight at once: the server's replies then follow each other
  // without a round trip between them.
  static constexpr int kWindow = 64;
  // A batch is closed and committed at about this size.
  static constexpr std::size_t kBatchBytes = 4 * 1024 * 1024;
  static constexpr std::size_t kMaxArticleBytes = 16 * 1024 * 1024;

 private:
  bool readGroups(std::vector<std::string>* groups);

  const Settings& settings_;
  const LinkConfig& config_;
  LinkLog& log_;
  bool verbose_;
};

}  // namespace tavik
