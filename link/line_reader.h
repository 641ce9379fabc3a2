#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/tcp_socket.h"

namespace tavik {

// Reads a server's lines through a buffer, each bounded: a peer that never
// ends a line cannot make us hold more than the limit.
class LineReader {
 public:
  enum class Status { kLine, kTooLong, kClosed, kError };

  explicit LineReader(ByteStream* stream) : stream_(stream) {}
  // A new stream (after STARTTLS); whatever was read ahead is dropped, since
  // nothing may follow the reply that starts TLS.
  void setStream(ByteStream* stream) {
    stream_ = stream;
    begin_ = end_ = 0;
  }

  // The next line without its line end (CR LF or a lone LF). A line longer
  // than limit is kTooLong, with *line holding what was taken of it; the
  // connection is then out of step until skipLine.
  Status readLine(std::string* line, std::size_t limit);
  // Drops the rest of the current line and its line end, but no more than
  // budget bytes before the line feed: kTooLong when the budget ran out
  // first. *dropped counts the bytes dropped, the line feed not included.
  Status skipLine(std::size_t budget, std::size_t* dropped);
  // Bytes read from the stream and not yet handed out.
  std::size_t buffered() const { return end_ - begin_; }
  std::string errorText() const { return stream_->errorText(); }

 private:
  bool fill();

  ByteStream* stream_;
  std::unique_ptr<char[]> buffer_{new char[kBufferSize]};
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool closed_ = false;
  bool failed_ = false;
  static constexpr std::size_t kBufferSize = 64 * 1024;
};

}  // namespace tavik
