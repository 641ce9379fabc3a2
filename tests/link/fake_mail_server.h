#pragma once

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tavik::testing {

// A one-connection mail server on 127.0.0.1 for answers a real server
// will not give on demand: each command line goes to the script, which
// sends what it likes, when it likes (send gives false once the client has
// gone), and returns false to hang up.
class FakeMailServer {
 public:
  using Send = std::function<bool(const std::string&)>;
  using Script = std::function<bool(const std::string& command, const Send& send)>;

  FakeMailServer(std::string greeting, Script script);
  ~FakeMailServer();
  int port() const { return port_; }
  // The command lines received so far (read after the client is done).
  const std::vector<std::string>& commands() const { return commands_; }

 private:
  void serve();

  int listener_ = -1;
  int port_ = 0;
  std::string greeting_;
  Script script_;
  std::vector<std::string> commands_;
  std::thread thread_;
};

// The IMAP tag of a command line ("A3 UID FETCH ..." gives "A3").
std::string imapTag(const std::string& command);

}  // namespace tavik::testing
