/*
 * Puts the deadlines of a ReadPace on a socket. A read asks the pace how long it may wait and
 * reports what came; once time runs out in either direction, later calls fail at once.
 */
#include "link/paced_stream.h"

namespace tavik {

long PacedStream::read(void* data, std::size_t size) {
  if (tooSlow_) return -1;
  int64_t wait = pace_.waitLimit(monotonicMilliseconds());
  // No time is left, so the stream is given up without touching the socket.
  if (wait <= 0) {
    tooSlow_ = true;
    return -1;
  }
  socket_.setReadTimeout(wait);
  long n = socket_.read(data, size);
  if (n < 0 && socket_.timedOut()) tooSlow_ = true;
  if (n > 0) pace_.arrived(static_cast<uint64_t>(n), monotonicMilliseconds());
  return n;
}

bool PacedStream::writeAll(const void* data, std::size_t size) {
  if (tooSlow_) return false;
  if (socket_.writeAll(data, size)) return true;
  if (socket_.timedOut()) tooSlow_ = true;
  return false;
}

std::string PacedStream::errorText() const { return tooSlow_ ? "too slow" : socket_.errorText(); }

}  // namespace tavik
