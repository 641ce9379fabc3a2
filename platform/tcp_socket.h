#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tavik {

// A byte stream to a peer: a plain connection or one wrapped in TLS.
class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // Bytes read, 0 when the peer closed, -1 on an error or a timeout.
  virtual long read(void* data, std::size_t size) = 0;
  virtual bool writeAll(const void* data, std::size_t size) = 0;
  // Why the last call failed; empty when it did not (a read that found the
  // peer gone did not fail).
  virtual std::string errorText() const = 0;
};

// A TCP connection. Connecting and each write give up after the timeout
// given to connect; each read waits for bytes at most as long as the read
// timeout says (at first the same).
class TcpSocket : public ByteStream {
 public:
  // Tries each address of host in turn; nullptr with *error set when none
  // answers.
  static std::unique_ptr<TcpSocket> connect(const std::string& host, int port,
                                            int64_t timeoutMilliseconds, std::string* error);
  ~TcpSocket() override;
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  long read(void* data, std::size_t size) override;
  bool writeAll(const void* data, std::size_t size) override;
  std::string errorText() const override;

  // The longest the next reads wait for a first byte; the caller may change
  // it before each read, to hold a deadline.
  void setReadTimeout(int64_t milliseconds) { readTimeout_ = milliseconds; }
  // The last read or write failed because the peer sent or took nothing in
  // time.
  bool timedOut() const;

 private:
  TcpSocket(int fd, int64_t timeout) : fd_(fd), readTimeout_(timeout) {}
  int fd_;
  int64_t readTimeout_;
  int lastError_ = 0;
};

}  // namespace tavik
