#include "platform/parallel_work.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace tavik {
namespace {

void* runWork(void* argument) {
  std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(argument));
  (*work)();
  return nullptr;
}

// A started thread, or false with nothing started.
bool startThread(std::function<void()> work, pthread_t* thread) {
  auto* owned = new std::function<void()>(std::move(work));
  if (::pthread_create(thread, nullptr, runWork, owned) != 0) {
    delete owned;
    return false;
  }
  return true;
}

}  // namespace

bool startDetachedThread(std::function<void()> work) {
  pthread_t thread;
  if (!startThread(std::move(work), &thread)) return false;
  ::pthread_detach(thread);
  return true;
}

std::size_t runOnThreads(std::size_t threads, const std::function<void(std::size_t)>& work) {
  if (threads == 0) return 0;
  std::vector<pthread_t> helpers;
  // The work starts once every thread is there: a started thread's page
  // faults would otherwise hold up the system's making of the next one
  // (both need the process's map of its memory), and the last ones would
  // start milliseconds late.
  std::atomic<bool> allStarted{false};
  for (std::size_t t = 1; t < threads; ++t) {
    pthread_t thread;
    if (!startThread(
            [&work, &allStarted, t] {
              allStarted.wait(false, std::memory_order_acquire);
              work(t);
            },
            &thread)) {
      break;
    }
    helpers.push_back(thread);
  }
  allStarted.store(true, std::memory_order_release);
  allStarted.notify_all();
  work(0);
  for (pthread_t thread : helpers) ::pthread_join(thread, nullptr);
  return helpers.size() + 1;
}

void forEachOnThreads(std::size_t count, std::size_t maxThreads,
                      const std::function<void(std::size_t)>& item) {
  std::atomic<std::size_t> next{0};
  runOnThreads(std::min(maxThreads, count), [&](std::size_t) {
    for (std::size_t i; (i = next.fetch_add(1)) < count;) item(i);
  });
}

}  // namespace tavik
