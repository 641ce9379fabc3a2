/*
 * Cuts a byte stream into lines: fill() loads the buffer only once it is used up, and readLine()
 * joins the pieces across loads until it meets an LF.
 */
#include "link/line_reader.h"

#include <cstring>

namespace tavik {

bool LineReader::fill() {
  if (closed_ || failed_) return false;
  long n = stream_->read(buffer_.get(), kBufferSize);
  if (n <= 0) {
    (n == 0 ? closed_ : failed_) = true;
    return false;
  }
  begin_ = 0;
  end_ = static_cast<std::size_t>(n);
  return true;
}

LineReader::Status LineReader::readLine(std::string* line, std::size_t limit) {
  line->clear();
  for (;;) {
    // A stream that ends in mid-line gives kClosed, with the piece read so far left in *line.
    if (begin_ == end_ && !fill()) return failed_ ? Status::kError : Status::kClosed;
    const char* start = buffer_.get() + begin_;
    std::size_t available = end_ - begin_;
    const char* newline = static_cast<const char*>(std::memchr(start, '\n', available));
    std::size_t take = newline ? static_cast<std::size_t>(newline - start) : available;
    // The CR of a CR LF counts toward the limit only if it is not the end.
    if (line->size() + take > limit + 1) return Status::kTooLong;
    line->append(start, take);
    begin_ += take;
    if (newline) {
      ++begin_;
      // Tested on the joined line, so a CR that ended the previous load is still dropped.
      if (!line->empty() && line->back() == '\r') line->pop_back();
      // With a limit of 5, "abcde" with CR LF passes, while "abcdef" with a bare LF gets this far
      // and is refused.
      if (line->size() > limit) return Status::kTooLong;
      return Status::kLine;
    }
  }
}

}  // namespace tavik
