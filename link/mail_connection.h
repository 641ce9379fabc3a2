#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "link/mail_config.h"
#include "platform/tcp_socket.h"

namespace tavik {

// One connection to a mail server, plain or in TLS, read through a buffer:
// lines are bounded, counted bytes are read in pieces (never held whole),
// and a server that sends nothing for idleSeconds, or trickles a transfer
// for longer than slowSeconds below slowBytesPerSecond, is given up on
// with "Server %s too slow - given up".
class MailConnection {
 public:
  enum class Status { kOk, kTooLong, kClosed, kError };

  explicit MailConnection(const MailConfig& config) : config_(config) {}
  ~MailConnection();

  // Connects; with MailTls = tls, TLS starts at once.
  bool open();
  // TLS on the connection now (after STARTTLS or STLS was accepted).
  bool startTls();
  bool isTls() const { return tls_ != nullptr; }

  bool send(std::string_view bytes);
  // The next line without its CR LF (or LF); kTooLong for one past limit
  // (error() says so).
  Status readLine(std::string* line, std::size_t limit);
  // Exactly length bytes, handed to sink piece by piece; a sink that
  // returns false ends the read (false).
  bool readCounted(int64_t length, const std::function<bool(std::string_view)>& sink);

  // A multi-line POP3 answer up to its "." line, dot-stuffing undone, its
  // CR LF line ends kept, handed to sink piece by piece: no line is held
  // whole, however long.
  bool readDotted(const std::function<bool(std::string_view)>& sink);

  // A transfer whose rate counts toward the slow rule begins and ends.
  void beginTransfer();
  void endTransfer() { transferStarted_ = false; }

  const std::string& error() const { return error_; }
  bool fail(const std::string& why);

 private:
  bool fill();
  ByteStream* stream() { return tls_ ? tls_.get() : static_cast<ByteStream*>(socket_.get()); }

  const MailConfig& config_;
  std::unique_ptr<TcpSocket> socket_;
  std::unique_ptr<ByteStream> tls_;
  std::unique_ptr<char[]> buffer_{new char[kBufferSize]};
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool transferStarted_ = false;
  bool transferHasByte_ = false;
  std::chrono::steady_clock::time_point transferFirstByte_;
  int64_t transferBytes_ = 0;
  std::string error_;
  static constexpr std::size_t kBufferSize = 256 * 1024;
};

// Server text as it may reach a terminal or the log: control characters
// escaped, cut to 200 bytes.
std::string serverText(std::string_view text);

}  // namespace tavik
