/*
 * Carries bytes between a mail client and its server, over a plain socket or TLS on top of it.
 * open comes first; sending and reading then go through stream(), which is the TLS stream once
 * that has started. readLine, readCounted and readDotted share one buffer and its begin_ and end_,
 * so one can go on where another stopped. fill alone reads from the stream, and it applies the
 * time limits.
 */
#include "link/mail_connection.h"

#include <cstring>

#include "common/visible_text.h"
#include "link/tls_stream.h"

namespace tavik {

std::string serverText(std::string_view text) { return visibleText(text.substr(0, 200)); }

MailConnection::~MailConnection() {
  tls_.reset();
  socket_.reset();
}

bool MailConnection::fail(const std::string& why) {
  if (error_.empty()) error_ = why;
  return false;
}

bool MailConnection::open() {
  std::string why;
  socket_ = TcpSocket::connect(config_.server, config_.port, int64_t{config_.idleSeconds} * 1000, &why);
  if (!socket_) {
    return fail("Cannot reach " + config_.server + " port " + std::to_string(config_.port) + ": " + why);
  }
  if (config_.tls == MailTls::kTls) return startTls();
  return true;
}

bool MailConnection::startTls() {
  std::string why;
  // The qualified name calls the free function, not this method again. When it fails, tls_ is null
  // and stream() means the plain socket, so the caller must stop on false.
  tls_ = tavik::startTls(*socket_, config_.server, config_.caFile, &why);
  // Nothing read ahead in plain text may be taken for part of the TLS talk.
  begin_ = end_ = 0;
  if (!tls_) return fail("TLS with " + config_.server + " failed: " + why);
  return true;
}

bool MailConnection::send(std::string_view bytes) {
  if (!socket_) return fail("not connected");
  if (!stream()->writeAll(bytes.data(), bytes.size())) {
    return fail("Writing to " + config_.server + " failed: " + stream()->errorText());
  }
  return true;
}

void MailConnection::beginTransfer() {
  transferStarted_ = true;
  transferHasByte_ = false;
  transferBytes_ = 0;
}

bool MailConnection::fill() {
  if (!socket_) return fail("not connected");
  auto start = std::chrono::steady_clock::now();
  long n = stream()->read(buffer_.get(), kBufferSize);
  auto now = std::chrono::steady_clock::now();
  if (n == 0) return fail("Server " + config_.server + " closed the connection");
  // A failed read counts as idle when the socket says it timed out or when it lasted to within 200
  // ms of the limit, 119.8 s at the default 120.
  if (n < 0) {
    // The socket's read timeout is the idle limit.
    if (socket_->timedOut() ||
        now - start >= std::chrono::seconds(config_.idleSeconds) - std::chrono::milliseconds(200)) {
      return fail("Server " + config_.server + " too slow - given up");
    }
    return fail("Reading from " + config_.server + " failed: " + stream()->errorText());
  }
  begin_ = 0;
  end_ = static_cast<std::size_t>(n);
  if (transferStarted_) {
    // The rate is measured from the first bytes, so the wait for them is not counted.
    if (!transferHasByte_) {
      transferHasByte_ = true;
      transferFirstByte_ = now;
    }
    transferBytes_ += n;
    double seconds = std::chrono::duration<double>(now - transferFirstByte_).count();
    // With the defaults, a transfer that has run 601 s must have brought 601 * 10240 = 6154240
    // bytes; up to 600 s no rate is asked.
    if (seconds > config_.slowSeconds &&
        static_cast<double>(transferBytes_) < seconds * static_cast<double>(config_.slowBytesPerSecond)) {
      return fail("Server " + config_.server + " too slow - given up");
    }
  }
  return true;
}

MailConnection::Status MailConnection::readLine(std::string* line, std::size_t limit) {
  line->clear();
  for (;;) {
    if (begin_ == end_ && !fill()) return Status::kError;
    const char* start = buffer_.get() + begin_;
    std::size_t available = end_ - begin_;
    const char* newline = static_cast<const char*>(std::memchr(start, '\n', available));
    std::size_t take = newline ? static_cast<std::size_t>(newline - start) : available;
    // One byte over the limit may be the CR of the line end: with limit 10, ten characters and a
    // CR make 11. Eleven real characters pass here too and are caught by the test after the CR is
    // removed.
    if (line->size() + take > limit + 1) {
      fail("Server " + config_.server + " sent an over-long line");
      return Status::kTooLong;
    }
    line->append(start, take);
    begin_ += take;
    if (newline) {
      ++begin_;
      if (!line->empty() && line->back() == '\r') line->pop_back();
      if (line->size() > limit) {
        fail("Server " + config_.server + " sent an over-long line");
        return Status::kTooLong;
      }
      return Status::kOk;
    }
  }
}

bool MailConnection::readCounted(int64_t length, const std::function<bool(std::string_view)>& sink) {
  while (length > 0) {
    if (begin_ == end_ && !fill()) return false;
    std::size_t take = std::min<std::size_t>(end_ - begin_, static_cast<std::size_t>(std::min<int64_t>(length, kBufferSize)));
    std::string_view piece(buffer_.get() + begin_, take);
    begin_ += take;
    length -= static_cast<int64_t>(take);
    if (!sink(piece)) return false;
  }
  return true;
}

bool MailConnection::readDotted(const std::function<bool(std::string_view)>& sink) {
  // At a line's start a "." is dropped; ".\r\n" there ends the text.
  bool lineStart = true;
  // These flags outlive a refill, so an end mark split between two reads is still found. "..a"
  // gives ".a": the first dot is dropped, the second is ordinary text.
  bool dot = false;
  bool dotCr = false;
  std::string out;
  for (;;) {
    if (begin_ == end_) {
      // What was gathered is handed over before each new read, so out stays near one buffer in
      // size.
      if (!out.empty() && !sink(out)) return false;
      out.clear();
      if (!fill()) return false;
    }
    const char* bytes = buffer_.get();
    while (begin_ < end_) {
      char c = bytes[begin_++];
      if (dotCr) {
        dotCr = false;
        if (c == '\n') return out.empty() || sink(out);
        // The CR after the dot began no end mark, so it is put back as text; the dot stays
        // dropped.
        out += '\r';
      } else if (dot) {
        dot = false;
        if (c == '\r') {
          dotCr = true;
          continue;
        }
      } else if (lineStart && c == '.') {
        dot = true;
        lineStart = false;
        continue;
      }
      out += c;
      lineStart = c == '\n';
      if (!lineStart && c != '\r') {
        // The rest of the line goes as it is.
        const char* from = bytes + begin_;
        const char* stop = static_cast<const char*>(std::memchr(from, '\n', end_ - begin_));
        std::size_t take = stop ? static_cast<std::size_t>(stop - from) : end_ - begin_;
        out.append(from, take);
        begin_ += take;
      }
    }
  }
}

}  // namespace tavik
