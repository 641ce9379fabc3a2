/*
 * Prompts and waits for one key by taking the terminal out of line mode for a single read.
 */
#include "platform/console_pause.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace tavik {

void pressAnyKey() {
  std::fputs("Press any key", stdout);
  // The prompt has no line end, so line-buffered output would hold it back.
  std::fflush(stdout);
  termios saved;
  if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0) {
    termios single = saved;
    single.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    single.c_cc[VMIN] = 1;
    single.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &single) == 0) {
      char c;
      while (read(STDIN_FILENO, &c, 1) < 0 && errno == EINTR) {
      }
      tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    }
  }
  std::fputs("\n", stdout);
  std::fflush(stdout);
}

}  // namespace tavik
