#ifndef TAVIK_PLATFORM_TERMINAL_CAPABILITIES_H_
#define TAVIK_PLATFORM_TERMINAL_CAPABILITIES_H_

namespace tavik {

// What terminfo (and, failing that, the terminal's name) says about the
// terminal on `fd`.
struct TerminalCapabilities {
  int colours = 8;            // 0 or 1: no colours
  bool cursorShapes = false;  // understands DECSCUSR
  bool mouse = false;         // speaks xterm mouse reporting
  int width = 0;   // columns, 0 when unknown
  int height = 0;  // rows
  int backspace = -1;  // the byte the Backspace key sends (kbs), -1 unknown
};

TerminalCapabilities readTerminalCapabilities(int fd);

// The byte the Backspace key sends: terminfo's kbs when it is DEL or BS,
// else the terminal's erase character when it is one of them, else DEL.
unsigned char backspaceByte(int kbs, int erase);

}  // namespace tavik

#endif  // TAVIK_PLATFORM_TERMINAL_CAPABILITIES_H_
