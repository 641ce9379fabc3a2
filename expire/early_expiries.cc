#include "expire/early_expiries.h"

#include <atomic>
#include <thread>

#include "common/fatal.h"
#include "platform/parallel_work.h"

namespace tavik {
namespace {

constexpr int kThreads = 2;
// Each holds six files open and its new files' space: a disk nearly full
// must not run out for them.
constexpr std::size_t kMostHeld = 2;

std::atomic<EarlyExpiries*> active{nullptr};

}  // namespace

EarlyExpiries::EarlyExpiries(const ExpireRun& run, const EGroupList& groups,
                             std::vector<uint32_t> expected)
    : run_(run), groups_(groups), expected_(std::move(expected)) {
  const std::size_t count = static_cast<std::size_t>(groups.count());
  states_.assign(count, State::kWaiting);
  made_.resize(count);
  if (expected_.size() != count || count == 0) return;
  static const bool hooked = addAbortHook(&EarlyExpiries::stopOnAbort);
  // Without the hook a fatal stop could exit beside the threads.
  if (!hooked) return;
  active.store(this);
  std::lock_guard<std::mutex> hold(lock_);
  for (int i = 0; i < kThreads; ++i) {
    if (!startDetachedThread([this] { work(); })) break;
    ++running_;
  }
}

EarlyExpiries::~EarlyExpiries() {
  stop();
  EarlyExpiries* self = this;
  active.compare_exchange_strong(self, nullptr);
}

void EarlyExpiries::stopOnAbort() {
  EarlyExpiries* early = active.load();
  if (early == nullptr) return;
  // An assertion on another thread (one of these, or one they started)
  // ends the program at once: waiting there could wait for itself.
  if (std::this_thread::get_id() == early->owner_) early->stop();
}

void EarlyExpiries::stop() {
  std::unique_lock<std::mutex> hold(lock_);
  stopping_ = true;
  changed_.notify_all();
  changed_.wait(hold, [this] { return running_ == 0; });
}

void EarlyExpiries::work() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    changed_.wait(hold, [this] { return stopping_ || holding_ < kMostHeld; });
    while (next_ < states_.size() && states_[next_] != State::kWaiting) ++next_;
    if (stopping_ || next_ >= states_.size()) break;
    const std::size_t i = next_++;
    states_[i] = State::kMaking;
    ++holding_;
    hold.unlock();
    EarlyExpiry made =
        expireGroupAhead(run_, *groups_.at(static_cast<int>(i)), expected_[i]);
    hold.lock();
    if (!made) --holding_;
    made_[i] = std::move(made);
    states_[i] = State::kMade;
    changed_.notify_all();
  }
  --running_;
  changed_.notify_all();
}

EarlyExpiry EarlyExpiries::take(int i) {
  const auto at = static_cast<std::size_t>(i);
  std::unique_lock<std::mutex> hold(lock_);
  if (at >= states_.size()) return nullptr;
  changed_.wait(hold, [&] { return states_[at] != State::kMaking; });
  const bool made = states_[at] == State::kMade;
  states_[at] = State::kTaken;
  EarlyExpiry taken = std::move(made_[at]);
  if (made && taken) --holding_;
  changed_.notify_all();
  return taken;
}

}  // namespace tavik
