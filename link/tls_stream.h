#pragma once

#include <memory>
#include <string>

#include "platform/tcp_socket.h"

namespace tavik {

// TLS over a connected stream, through the system's TLS library. The
// server's certificate must chain to a trusted CA (caFile, or the system's
// trust store when it is empty) and name host (a DNS name or an IP address).
// Every byte goes through transport's read and write, so its deadlines hold
// for the handshake and for each record. The transport must outlive the
// stream.
std::unique_ptr<ByteStream> startTls(ByteStream& transport, const std::string& host,
                                     const std::string& caFile, std::string* error);

}  // namespace tavik
