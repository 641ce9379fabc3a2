/*
 * Holds the screen until a key arrives, with the terminal switched to single unechoed bytes just
 * for the length of the wait. One poll watches standard input and the wake pipe together, so a
 * wake-up can end the wait without a key.
 */
#include "platform/console_pause.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace tavik {
namespace {

// Waits for one byte of input, or for ended() after a wake-up.
void waitForKey(int wakeFd, const std::function<bool()>& ended) {
  for (;;) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    if (::poll(fds, wakeFd >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // End of input or an error ends the wait too; otherwise poll would report it again at once,
    // forever.
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
      char c;
      while (read(STDIN_FILENO, &c, 1) < 0 && errno == EINTR) {
      }
      return;
    }
    if (fds[1].revents & POLLIN) {
      char buf[64];
      // Read until nothing is left, so wakeFd must be non-blocking, or this loop would hang on the
      // emptied pipe.
      while (read(wakeFd, buf, sizeof buf) > 0) {
      }
      if (ended && ended()) return;
    }
  }
}

}  // namespace

void pressAnyKey(int wakeFd, const std::function<bool()>& ended) {
  std::fputs("Press any key", stdout);
  std::fflush(stdout);
  termios saved;
  if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0) {
    termios single = saved;
    single.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    single.c_cc[VMIN] = 1;
    single.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &single) == 0) {
      waitForKey(wakeFd, ended);
      tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    }
  }
  std::fputs("\n", stdout);
  std::fflush(stdout);
}

}  // namespace tavik
