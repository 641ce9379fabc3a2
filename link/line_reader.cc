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
    if (begin_ == end_ && !fill()) return failed_ ? Status::kError : Status::kClosed;
    const char* start = buffer_.get() + begin_;
    std::size_t available = end_ - begin_;
    const char* newline = static_cast<const char*>(std::memchr(start, '\n', available));
    std::size_t take = newline ? static_cast<std::size_t>(newline - start) : available;
    // A CR at the end may be that of a CR LF and is not counted yet. Nothing
    // of a piece that breaks the limit is taken, so skipLine goes on from
    // the first byte not taken, never past the line end.
    std::size_t length = line->size() + take;
    bool endsInCr = take > 0 ? start[take - 1] == '\r' : !line->empty() && line->back() == '\r';
    if (endsInCr) --length;
    if (length > limit) return Status::kTooLong;
    line->append(start, take);
    begin_ += take;
    if (newline) {
      ++begin_;
      if (!line->empty() && line->back() == '\r') line->pop_back();
      return Status::kLine;
    }
  }
}

LineReader::Status LineReader::skipLine(std::size_t budget, std::size_t* dropped) {
  *dropped = 0;
  for (;;) {
    if (begin_ == end_ && !fill()) return failed_ ? Status::kError : Status::kClosed;
    const char* start = buffer_.get() + begin_;
    std::size_t available = end_ - begin_;
    const char* newline = static_cast<const char*>(std::memchr(start, '\n', available));
    std::size_t take = newline ? static_cast<std::size_t>(newline - start) : available;
    if (take > budget - *dropped) {
      begin_ += budget - *dropped;
      *dropped = budget;
      return Status::kTooLong;
    }
    *dropped += take;
    begin_ += take;
    if (newline) {
      ++begin_;
      return Status::kLine;
    }
  }
}

}  // namespace tavik
