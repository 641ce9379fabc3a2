/*
 * Plays one mail server conversation on a thread of its own. It takes one connection, sends the
 * greeting, cuts what arrives into CR LF lines and hands each to the script, until that returns
 * false, the client falls silent or the connection ends.
 */
#include "tests/link/fake_mail_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/inn_server.h"

namespace tavik::testing {

FakeMailServer::FakeMailServer(std::string greeting, Script script)
    : greeting_(std::move(greeting)), script_(std::move(script)) {
  listener_ = listenOnLoopback(&port_);
  thread_ = std::thread([this] { serve(); });
}

FakeMailServer::~FakeMailServer() {
  // The descriptor is shut down first and closed after the join, so its number stays valid while
  // the thread may still use it.
  shutdown(listener_, SHUT_RDWR);
  thread_.join();
  close(listener_);
}

void FakeMailServer::serve() {
  int fd = acceptWithin(listener_, 30000);
  if (fd < 0) return;
  Send send = [fd](const std::string& bytes) { return sendAll(fd, bytes); };
  std::string pending;
  bool open = send(greeting_);
  char buffer[4096];
  while (open) {
    std::size_t end = pending.find("\r\n");
    if (end == std::string::npos) {
      struct pollfd readable = {fd, POLLIN, 0};
      if (poll(&readable, 1, 30000) <= 0) break;
      ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      pending.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    std::string command = pending.substr(0, end);
    // Whatever follows the CR LF stays for the next turn, as one read may bring half a line or
    // several.
    pending.erase(0, end + 2);
    commands_.push_back(command);
    open = script_(command, send);
  }
  close(fd);
}

std::string imapTag(const std::string& command) { return command.substr(0, command.find(' ')); }

}  // namespace tavik::testing
