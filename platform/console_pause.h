#pragma once

#include <functional>

namespace tavik {

// Writes "Press any key" to standard output and waits for one key from the
// terminal on standard input (read without line editing or echo, the
// terminal's modes put back after), then writes a new line. Without a
// terminal on standard input it only writes the lines. For use while the
// screen is given back to the terminal.
//
// With wakeFd (a pipe a signal handler writes to) the wait also ends when
// the pipe wakes it and ended() says so: the program was asked to end.
void pressAnyKey(int wakeFd = -1, const std::function<bool()>& ended = nullptr);

}  // namespace tavik
