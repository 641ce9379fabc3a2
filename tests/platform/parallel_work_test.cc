/*
 * Runs the thread helpers on real threads and checks the results by counting calls. The loop test
 * tallies each index, and the other two tests share a mutex and a condition variable with the work
 * they start. They wait for a condition and not for a time, so work that never runs shows as a
 * hang.
 */
#include "platform/parallel_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace tavik {
namespace {

struct Shares {
  std::size_t count;
  std::size_t threads;
};

class ForEachOnThreadsTest : public ::testing::TestWithParam<Shares> {};

TEST_P(ForEachOnThreadsTest, EveryItemIsDoneExactlyOnce) {
  const Shares& shares = GetParam();
  // Atomic, as calls for different indexes may run on different threads; the vector starts each
  // counter at 0.
  std::vector<std::atomic<int>> done(shares.count);
  forEachOnThreads(shares.count, shares.threads, [&](std::size_t i) { ++done[i]; });
  for (std::size_t i = 0; i < shares.count; ++i) EXPECT_EQ(done[i].load(), 1) << i;
}

INSTANTIATE_TEST_SUITE_P(Shares, ForEachOnThreadsTest,
                         ::testing::Values(Shares{0, 4}, Shares{1, 4}, Shares{3, 8},
                                           Shares{1000, 4}, Shares{50, 1}));

TEST(RunOnThreadsTest, CallsRunAtOnceAndAllHaveReturned) {
  // Every call waits until all have started: they can only all return if
  // they ran side by side.
  constexpr std::size_t kThreads = 4;
  std::mutex mutex;
  std::condition_variable allThere;
  std::size_t started = 0;
  std::vector<int> calls(kThreads, 0);
  const std::size_t made = runOnThreads(kThreads, [&](std::size_t t) {
    std::unique_lock<std::mutex> lock(mutex);
    ++calls[t];
    if (++started == kThreads) allThere.notify_all();
    allThere.wait(lock, [&] { return started == kThreads; });
  });
  EXPECT_EQ(made, kThreads);
  EXPECT_EQ(calls, std::vector<int>(kThreads, 1));
}

TEST(StartDetachedThreadTest, RunsTheWork) {
  std::mutex mutex;
  std::condition_variable ran;
  bool done = false;
  ASSERT_TRUE(startDetachedThread([&] {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
    ran.notify_all();
  }));
  // The work holds references to this frame, so the test waits for it before leaving. Testing done
  // under the mutex also covers work that finished before the wait began.
  std::unique_lock<std::mutex> lock(mutex);
  ran.wait(lock, [&] { return done; });
  EXPECT_TRUE(done);
}

}  // namespace
}  // namespace tavik
