#include "platform/tcp_socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>

#include "platform/file_system.h"

namespace tavik {
namespace {

// Connects without blocking for longer than the timeout; -1 with errno set.
int connectWithin(const struct addrinfo* address, int64_t timeoutMilliseconds) {
  int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                    address->ai_protocol);
  if (fd < 0) return -1;
  if (::connect(fd, address->ai_addr, address->ai_addrlen) != 0) {
    if (errno != EINPROGRESS) {
      int error = errno;
      ::close(fd);
      errno = error;
      return -1;
    }
    struct pollfd wait = {fd, POLLOUT, 0};
    int ready;
    do {
      ready = ::poll(&wait, 1, static_cast<int>(timeoutMilliseconds));
    } while (ready < 0 && errno == EINTR);
    int error = ready == 0 ? ETIMEDOUT : errno;
    if (ready > 0) {
      socklen_t length = sizeof error;
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    }
    if (error != 0) {
      ::close(fd);
      errno = error;
      return -1;
    }
  }
  int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  // Reads wait in poll, with the timeout of the moment; writes block, but
  // not for longer than this.
  struct timeval limit = {static_cast<time_t>(timeoutMilliseconds / 1000),
                          static_cast<suseconds_t>(timeoutMilliseconds % 1000 * 1000)};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  // Requests leave in batches written at once; small ones must not wait.
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

}  // namespace

std::unique_ptr<TcpSocket> TcpSocket::connect(const std::string& host, int port,
                                              int64_t timeoutMilliseconds, std::string* error) {
  struct addrinfo hints = {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  struct addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  int status = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (status != 0) {
    *error = ::gai_strerror(status);
    return nullptr;
  }
  // poll takes an int of milliseconds.
  timeoutMilliseconds = std::clamp<int64_t>(timeoutMilliseconds, 1, INT_MAX);
  int lastError = ECONNREFUSED;
  for (struct addrinfo* address = found; address != nullptr; address = address->ai_next) {
    int fd = connectWithin(address, timeoutMilliseconds);
    if (fd >= 0) {
      ::freeaddrinfo(found);
      return std::unique_ptr<TcpSocket>(new TcpSocket(fd, timeoutMilliseconds));
    }
    lastError = errno;
  }
  ::freeaddrinfo(found);
  *error = tavik::errorText(lastError);
  return nullptr;
}

TcpSocket::~TcpSocket() { ::close(fd_); }

long TcpSocket::read(void* data, std::size_t size) {
  lastError_ = 0;
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(std::clamp<int64_t>(readTimeout_, 0, INT_MAX));
  for (;;) {
    // Waiting in poll rather than on a socket timeout lets the caller set
    // a new limit before every read, as deadlines need.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    struct pollfd wait = {fd_, POLLIN, 0};
    int ready = ::poll(&wait, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      lastError_ = ETIMEDOUT;
      return -1;
    }
    if (ready < 0) {
      lastError_ = errno;
      return -1;
    }
    ssize_t n = ::recv(fd_, data, size, MSG_DONTWAIT);
#ifdef TCP_QUICKACK
    // Acknowledge what comes at once, not up to 40 ms later: a server that
    // writes a reply in pieces without TCP_NODELAY holds the last piece
    // until our ACK, and at the end of a pipeline no request of ours is
    // left to carry one. The system drops the setting now and then, so it
    // is set again after every read.
    if (n > 0) {
      int on = 1;
      ::setsockopt(fd_, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
    }
#endif
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
    lastError_ = errno;
    return -1;
  }
}

bool TcpSocket::writeAll(const void* data, std::size_t size) {
  lastError_ = 0;
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::send(fd_, bytes, size, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      lastError_ = (errno == EAGAIN || errno == EWOULDBLOCK) ? ETIMEDOUT : errno;
      return false;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool TcpSocket::timedOut() const { return lastError_ == ETIMEDOUT; }

std::string TcpSocket::errorText() const {
  return lastError_ == 0 ? std::string() : tavik::errorText(lastError_);
}

}  // namespace tavik
