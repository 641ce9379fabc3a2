/*
 * Works out what a terminal can do from TERM and its terminfo entry. readTerminalCapabilities
 * first guesses mouse and cursor shape support from the name, then lets terminfo add to the guess
 * but not withdraw it. backspaceByte settles the Backspace byte from the terminfo value and the
 * erase character.
 */
#include "platform/terminal_capabilities.h"

// term.h defines macros with common names (columns, lines): it stays in this
// file alone.
#include <curses.h>
#include <term.h>

#include <cstdlib>
#include <cstring>

namespace tavik {

namespace {

bool present(const char* capability) {
  char* s = tigetstr(const_cast<char*>(capability));
  // tigetstr returns -1 as a pointer for a name that is no string capability, and null for one the
  // terminal lacks.
  return s != nullptr && s != reinterpret_cast<char*>(-1) && *s != 0;
}

bool nameStartsWith(const char* name, const char* prefix) {
  return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

TerminalCapabilities readTerminalCapabilities(int fd) {
  TerminalCapabilities caps;
  const char* name = std::getenv("TERM");
  if (name == nullptr) name = "";
  bool xtermLike = nameStartsWith(name, "xterm") || nameStartsWith(name, "tmux") ||
                   nameStartsWith(name, "screen") || nameStartsWith(name, "rxvt");
  caps.mouse = xtermLike;
  caps.cursorShapes = nameStartsWith(name, "xterm") || nameStartsWith(name, "tmux");
  int error = 0;
  if (*name != 0 && setupterm(nullptr, fd, &error) == OK) {
    caps.colours = tigetnum(const_cast<char*>("colors"));
    if (caps.colours < 0) caps.colours = 0;
    if (present("kmous")) caps.mouse = true;
    if (present("Ss")) caps.cursorShapes = true;
    char* kbs = tigetstr(const_cast<char*>("kbs"));
    // Only a kbs of exactly one byte is usable as a key byte.
    if (kbs != nullptr && kbs != reinterpret_cast<char*>(-1) && kbs[0] != 0 && kbs[1] == 0)
      caps.backspace = static_cast<unsigned char>(kbs[0]);
    int c = tigetnum(const_cast<char*>("cols"));
    int r = tigetnum(const_cast<char*>("lines"));
    if (c > 0 && r > 0) {
      caps.width = c;
      caps.height = r;
    }
    del_curterm(cur_term);
  } else if (std::strcmp(name, "dumb") == 0 || *name == 0) {
    // A named terminal without a usable entry keeps the default of 8 colours.
    caps.colours = 0;
  }
  return caps;
}

unsigned char backspaceByte(int kbs, int erase) {
  // For example, kbs 0x08 wins over erase 0x7f, and kbs -1 with erase 0 gives 0x7f.
  if (kbs == 0x7f || kbs == 0x08) return static_cast<unsigned char>(kbs);
  if (erase == 0x7f || erase == 0x08) return static_cast<unsigned char>(erase);
  return 0x7f;
}

}  // namespace tavik
