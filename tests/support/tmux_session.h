#pragma once

#include <string>

namespace tavik::testing {

// A tmux server of its own (`tmux -L socket`, no configuration file) for one
// test: a program started in a detached session of a fixed size, keys sent
// with send-keys, the screen read with capture-pane. The server is killed
// when the session object goes.
class TmuxSession {
 public:
  // The socket is named "<prefix>-<pid>-<n>", new for every object. With
  // utf8, tmux runs in C.UTF-8 and takes its terminal as UTF-8 (-u).
  explicit TmuxSession(const std::string& prefix, bool utf8 = false);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Any tmux command on this server; its standard output.
  std::string tmux(const std::string& args);
  // Starts command (run by the session's shell) in a new detached session
  // columns by rows in directory; options go to new-session as they are
  // ("-e NAME=value ..."). Any earlier server is killed first. True once the
  // session exists.
  bool startSession(const std::string& command, const std::string& directory, const std::string& options = "",
                    int columns = 80, int rows = 25);
  void keys(const std::string& args) { tmux("send-keys " + args); }
  std::string screenText() { return tmux("capture-pane -p"); }
  // Waits until the screen shows text (waitFor) or no longer does.
  bool waitFor(const std::string& text, int ms = 15000);
  bool waitForGone(const std::string& text, int ms = 15000);
  void killServer() { tmux("kill-server"); }

  const std::string& socket() const { return socket_; }

 private:
  bool hasSession();

  std::string socket_;
  std::string prefix_;  // of every tmux command line: environment, tmux, options
};

}  // namespace tavik::testing
