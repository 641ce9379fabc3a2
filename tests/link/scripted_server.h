#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace tavik::testing {

// A one-connection NNTP server on 127.0.0.1 that answers each command line
// through a function, for faults a real server will not make on demand.
class ScriptedServer {
 public:
  struct Answer {
    std::string bytes;
    bool close = false;  // hang up after sending
    // bytes leave in pieces of this size, pauseMs apart (0: all at once).
    std::size_t piece = 0;
    int pauseMs = 0;
    // After bytes, no further command is read: repeat goes out again and
    // again (pauseMs apart), or, when empty, nothing at all, until the
    // client hangs up.
    bool hold = false;
    std::string repeat = {};
  };
  using Script = std::function<Answer(const std::string& command)>;

  // The greeting is sent first; then each command gets its answer.
  ScriptedServer(std::string greeting, Script script);
  ScriptedServer(Answer greeting, Script script);
  ~ScriptedServer();
  int port() const { return port_; }

 private:
  void serve();

  int listener_ = -1;
  int port_ = 0;
  Answer greeting_;
  Script script_;
  std::thread thread_;
};

}  // namespace tavik::testing
