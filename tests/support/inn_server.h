#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace tavik::testing {

// A private INN on 127.0.0.1 and a free port, in a throw-away directory with
// its own configuration and spool, stopped by its PID when the object goes.
struct InnOptions {
  std::vector<std::string> groups = {"misc.test"};
  // With a login, readers must authenticate with it.
  std::string login;
  std::string password;
  // Certificate and key files for STARTTLS; empty: no TLS.
  std::string certFile;
  std::string keyFile;
};

class InnServer {
 public:
  // Why INN cannot run here, or empty when it can.
  static std::string unavailableReason();

  explicit InnServer(const InnOptions& options = {});
  ~InnServer();
  InnServer(const InnServer&) = delete;
  InnServer& operator=(const InnServer&) = delete;

  bool running() const { return pid_ > 0; }
  const std::string& error() const { return error_; }
  int port() const { return port_; }

  // Offers articles (stored form, LF line ends) by IHAVE on innd's local
  // socket; false when one is refused.
  bool feed(const std::vector<std::string>& articles);
  // Every article now in group, in number order, in the form a client
  // stores it (LF line ends, no dot-stuffing).
  std::vector<std::string> articles(const std::string& group);
  // Runs an INN program with this server's configuration.
  int run(const std::string& command);

 private:
  bool start();
  void stop();

  std::string dir_;
  int port_ = 0;
  pid_t pid_ = -1;
  std::string error_;
};

// 127.0.0.1:port (0: any free port, for bind).
sockaddr_in loopbackAddress(int port);
// A socket listening on 127.0.0.1 at a free port, which *port receives; -1
// when none could be made.
int listenOnLoopback(int* port);
// The first connection to listener within timeoutMs, or -1.
int acceptWithin(int listener, int timeoutMs);
// Writes all of bytes to a socket; false when the peer is gone.
bool sendAll(int fd, const std::string& bytes);
// A port nothing listens on at the moment, kept from the other test
// processes until this one ends.
int freePort();
// Waits until something accepts connections on 127.0.0.1:port.
bool waitForPort(int port, int milliseconds);

// Starts argv with a parent-death signal, its output into logPath; the PID or -1.
pid_t startPeer(const std::vector<std::string>& argv, const std::string& logPath,
                const std::vector<std::pair<std::string, std::string>>& environment = {},
                bool asNews = false);
// SIGTERM, then SIGKILL after the grace period; reaps it.
void stopPeer(pid_t pid, int graceMilliseconds = 2000);

}  // namespace tavik::testing
