#include "tests/link/scripted_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "tests/support/inn_server.h"

namespace tavik::testing {
namespace {

// A held connection lasts until the client hangs up, but never longer than
// this, so that a client that does not give up fails its test, not the run.
constexpr auto kMaxHold = std::chrono::seconds(30);

// Waits milliseconds, dropping what the client sends meanwhile (its
// pipelined requests); false once it has hung up.
bool clientStays(int fd, int milliseconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    struct pollfd wait = {fd, POLLIN, 0};
    if (poll(&wait, 1, static_cast<int>(std::max<long>(left.count(), 0))) <= 0) return true;
    char buffer[4096];
    ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return false;
  }
}

bool sendAnswer(int fd, const ScriptedServer::Answer& answer) {
  if (answer.piece == 0) return sendAll(fd, answer.bytes);
  for (std::size_t at = 0; at < answer.bytes.size(); at += answer.piece) {
    if (at > 0 && answer.pauseMs > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(answer.pauseMs));
    }
    if (!sendAll(fd, answer.bytes.substr(at, answer.piece))) return false;
  }
  return true;
}

// Sends answer.repeat over and over without blocking, so that a client that
// stops reading cannot keep this thread.
void hold(int fd, const ScriptedServer::Answer& answer) {
  const auto until = std::chrono::steady_clock::now() + kMaxHold;
  const std::string& repeat = answer.repeat;
  std::size_t at = 0;
  while (std::chrono::steady_clock::now() < until) {
    if (!repeat.empty()) {
      ssize_t n = send(fd, repeat.data() + at, repeat.size() - at, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return;
      if (n > 0) at = (at + static_cast<std::size_t>(n)) % repeat.size();
    }
    int wait = repeat.empty() ? 50 : answer.pauseMs;
    if (!clientStays(fd, wait)) return;
  }
}

}  // namespace

ScriptedServer::ScriptedServer(std::string greeting, Script script)
    : ScriptedServer(Answer{std::move(greeting)}, std::move(script)) {}

ScriptedServer::ScriptedServer(Answer greeting, Script script)
    : greeting_(std::move(greeting)), script_(std::move(script)) {
  listener_ = listenOnLoopback(&port_);
  thread_ = std::thread([this] { serve(); });
}

ScriptedServer::~ScriptedServer() {
  // Wakes a poll that no client ever answered, so the join need not sit out its 30 seconds. The
  // descriptor is closed only after the thread has stopped using it.
  shutdown(listener_, SHUT_RDWR);
  thread_.join();
  close(listener_);
}

void ScriptedServer::serve() {
  int fd = acceptWithin(listener_, 30000);
  if (fd < 0) return;
  std::string pending;
  Answer answer = greeting_;
  bool open = true;
  char buffer[4096];
  for (;;) {
    open = sendAnswer(fd, answer) && !answer.close;
    if (open && answer.hold) hold(fd, answer);
    if (!open || answer.hold) break;
    std::size_t end;
    while ((end = pending.find("\r\n")) == std::string::npos) {
      ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      pending.append(buffer, static_cast<std::size_t>(n));
    }
    if (end == std::string::npos) break;
    std::string command = pending.substr(0, end);
    pending.erase(0, end + 2);
    answer = script_(command);
  }
  close(fd);
}

}  // namespace tavik::testing
