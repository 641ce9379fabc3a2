#include "platform/parallel_work.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace tavik {

void forEachOnThreads(std::size_t count, std::size_t maxThreads,
                      const std::function<void(std::size_t)>& item) {
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < count;) item(i);
  };
  std::vector<std::thread> helpers;
  const std::size_t threads = std::min(maxThreads, count);
  for (std::size_t t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  work();
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace tavik
