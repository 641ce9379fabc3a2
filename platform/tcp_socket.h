#pragma once

#include <cstddef>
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
  // Why the last call failed.
  virtual std::string errorText() const = 0;
};

// A TCP connection whose every read and write gives up after the timeout.
class TcpSocket : public ByteStream {
 public:
  // Tries each address of host in turn; nullptr with *error set when none
  // answers.
  static std::unique_ptr<TcpSocket> connect(const std::string& host, int port,
                                            int timeoutSeconds, std::string* error);
  ~TcpSocket() override;
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  long read(void* data, std::size_t size) override;
  bool writeAll(const void* data, std::size_t size) override;
  std::string errorText() const override;

  // For a TLS layer on top; the socket keeps owning it.
  int descriptor() const { return fd_; }

 private:
  explicit TcpSocket(int fd) : fd_(fd) {}
  int fd_;
  int lastError_ = 0;
};

}  // namespace tavik
