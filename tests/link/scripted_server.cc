/*
 * Plays the server side of one NNTP conversation on its own thread. The constructor opens a
 * loopback listener and starts the thread, which accepts a single client, sends the greeting and
 * then passes each complete command line to the script. The destructor ends the wait for a client
 * and joins the thread.
 */
#include "tests/link/scripted_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/inn_server.h"

namespace tavik::testing {

ScriptedServer::ScriptedServer(std::string greeting, Script script)
    : greeting_(std::move(greeting)), script_(std::move(script)) {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  // Port 0 lets the kernel choose; getsockname then tells which port it was.
  sockaddr_in address = loopbackAddress(0);
  bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(listener_, 4);
  socklen_t length = sizeof address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // Started last, because serve() uses the listener and the script at once.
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
  struct pollfd wait = {listener_, POLLIN, 0};
  if (poll(&wait, 1, 30000) <= 0 || !(wait.revents & POLLIN)) return;
  int fd = accept(listener_, nullptr, nullptr);
  if (fd < 0) return;
  std::string pending;
  bool open = sendAll(fd, greeting_);
  char buffer[4096];
  while (open) {
    // One recv may bring half a command or several, so the rest stays in pending.
    std::size_t end = pending.find("\r\n");
    if (end == std::string::npos) {
      ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      pending.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    std::string command = pending.substr(0, end);
    pending.erase(0, end + 2);
    Answer answer = script_(command);
    open = sendAll(fd, answer.bytes) && !answer.close;
  }
  close(fd);
}

}  // namespace tavik::testing
