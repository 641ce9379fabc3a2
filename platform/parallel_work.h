#pragma once

#include <cstddef>
#include <functional>

namespace tavik {

// Threads through the system's own call, so that one it will not start is a
// value to act on (the work is then shared by fewer threads), not an
// exception thrown past the caller's objects.

// Runs work on a thread of its own that nobody joins; false when the system
// would not start one.
bool startDetachedThread(std::function<void()> work);

// Calls work(t) for every t below threads: 0 on the calling thread, the
// others on threads of their own, at once; returns when all are done. Where
// the system gives fewer threads, the missing calls are not made: work must
// share out what there is to do itself (see forEachOnThreads). Returns how
// many calls were made.
std::size_t runOnThreads(std::size_t threads, const std::function<void(std::size_t)>& work);

// Calls item(i) for every i below count, on the calling thread and on up to
// maxThreads - 1 more, each taking the next index as it comes free.
void forEachOnThreads(std::size_t count, std::size_t maxThreads,
                      const std::function<void(std::size_t)>& item);

}  // namespace tavik
