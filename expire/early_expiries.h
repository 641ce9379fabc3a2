#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "expire/expire_run.h"
#include "expire/group_expiry.h"

namespace tavik {

// Group rewrites made ahead on threads of their own, from the predicted
// cutoffs, while the history pass runs and while earlier groups are put in
// place; the groups are taken in list order. At most a few wait at a time,
// each holding its files open. A fatal stop on the program's thread stops
// them first (an abort hook), so that exit never runs beside them.
class EarlyExpiries {
 public:
  EarlyExpiries(const ExpireRun& run, const EGroupList& groups, std::vector<uint32_t> expected);
  ~EarlyExpiries();  // stops the threads; what nobody took is thrown away
  EarlyExpiries(const EarlyExpiries&) = delete;
  EarlyExpiries& operator=(const EarlyExpiries&) = delete;

  // Group i's rewrite, waiting while it is being made; null when none was
  // made, and then none will be.
  EarlyExpiry take(int i);

 private:
  enum class State : uint8_t { kWaiting, kMaking, kMade, kTaken };
  void work();
  void stop();
  static void stopOnAbort();

  const ExpireRun& run_;
  const EGroupList& groups_;
  const std::vector<uint32_t> expected_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<State> states_;
  std::vector<EarlyExpiry> made_;
  std::size_t next_ = 0;     // the first group no thread has looked at
  std::size_t holding_ = 0;  // made or being made, not yet taken
  int running_ = 0;
  bool stopping_ = false;
  const std::thread::id owner_ = std::this_thread::get_id();  // the program's thread
};

}  // namespace tavik
