#pragma once

#include <cstddef>
#include <functional>

namespace tavik {

// Calls item(i) for every i below count, on the calling thread and on up to
// maxThreads - 1 more at once, each taking the next index as it comes free;
// returns when all are done. Where the system gives no more threads, the
// ones there are (at least the caller) do it all.
void forEachOnThreads(std::size_t count, std::size_t maxThreads,
                      const std::function<void(std::size_t)>& item);

}  // namespace tavik
