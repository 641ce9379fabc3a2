#include "tests/support/tmux_session.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/support/run_program.h"

namespace tavik::testing {
namespace {

// Polls check every 20 ms until it holds or ms have passed.
template <class Check>
bool waitUntil(Check check, int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (check()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace

TmuxSession::TmuxSession(const std::string& prefix, bool utf8) {
  static int counter = 0;
  socket_ = prefix + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
  prefix_ = std::string(utf8 ? "LC_ALL=C.UTF-8 tmux -u" : "tmux") + " -L " + socket_ + " -f /dev/null ";
}

TmuxSession::~TmuxSession() { killServer(); }

std::string TmuxSession::tmux(const std::string& args) {
  return commandOutput(prefix_ + args + " 2>/dev/null");
}

bool TmuxSession::hasSession() { return std::system((prefix_ + "has-session 2>/dev/null").c_str()) == 0; }

bool TmuxSession::startSession(const std::string& command, const std::string& directory,
                               const std::string& options, int columns, int rows) {
  killServer();
  // A new session can reach the server that kill-server is still taking
  // down (more often on a loaded machine): then there is no session, and it
  // is made again.
  for (int attempt = 0; attempt < 50; ++attempt) {
    tmux("new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " -c " + directory +
         " " + options + " '" + command + "'");
    if (hasSession()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

bool TmuxSession::waitFor(const std::string& text, int ms) {
  return waitUntil([&] { return screenText().find(text) != std::string::npos; }, ms);
}

bool TmuxSession::waitForGone(const std::string& text, int ms) {
  return waitUntil([&] { return screenText().find(text) == std::string::npos; }, ms);
}

}  // namespace tavik::testing
