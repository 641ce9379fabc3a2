/*
 * Performs queued file reads on one detached thread, so that callers can go on working and collect
 * each result later. start appends requests under the mutex, run takes them from the front and
 * fills in result, error and done, and wait sleeps until done is set.
 */
#include "platform/read_ahead.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/file_system.h"
#include "platform/parallel_work.h"

namespace tavik {

struct ReadAhead::State {
  std::mutex mutex;
  std::condition_variable queued;
  std::condition_variable done;
  std::deque<Request*> requests;
  bool idle = false;
  int waiters = 0;

  void run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      idle = true;
      queued.wait(lock, [&] { return !requests.empty(); });
      idle = false;
      Request* request = requests.front();
      requests.pop_front();
      // The mutex is free during the read, so start and wait do not block on the disk. The results
      // are stored only after it is taken again.
      lock.unlock();
      long n = request->raw->readAt(request->block->bytes() + request->at, request->size,
                                    request->offset);
      int error = n < 0 ? request->raw->lastError() : 0;
      lock.lock();
      request->result = n;
      request->error = error;
      request->done = true;
      if (waiters > 0) done.notify_all();
    }
  }
};

ReadAhead& ReadAhead::shared() {
  // Never destroyed: the thread may still wait on it at exit.
  static ReadAhead* reader = new ReadAhead();
  return *reader;
}

ReadAhead::ReadAhead() : state_(new State) {
  started_ = startDetachedThread([state = state_] { state->run(); });
}

void ReadAhead::start(const std::vector<Request*>& requests) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  for (Request* request : requests) {
    request->done = false;
    state_->requests.push_back(request);
  }
  // A busy thread looks at the queue again before it sleeps, so only an idle one needs waking.
  const bool wake = state_->idle;
  lock.unlock();
  if (wake) state_->queued.notify_one();
}

void ReadAhead::wait(Request& request) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  if (request.done) return;
  ++state_->waiters;
  state_->done.wait(lock, [&] { return request.done; });
  --state_->waiters;
}

}  // namespace tavik
