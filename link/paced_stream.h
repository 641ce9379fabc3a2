#pragma once

#include <string>

#include "link/read_pace.h"
#include "platform/tcp_socket.h"

namespace tavik {

// A socket whose reads hold the deadlines of a ReadPace: each wait for
// bytes lasts no longer than the pace allows at that moment, and once it
// ran out the stream stays given up. Socket and pace must outlive it.
class PacedStream : public ByteStream {
 public:
  PacedStream(TcpSocket& socket, ReadPace& pace) : socket_(socket), pace_(pace) {}

  long read(void* data, std::size_t size) override;
  bool writeAll(const void* data, std::size_t size) override;
  std::string errorText() const override;

  // The peer sent (or took) too little in time.
  bool tooSlow() const { return tooSlow_; }

 private:
  TcpSocket& socket_;
  ReadPace& pace_;
  bool tooSlow_ = false;
};

}  // namespace tavik
