#ifndef TAVIK_UI_KEY_NAMES_H_
#define TAVIK_UI_KEY_NAMES_H_

#include "platform/terminal_keys.h"

namespace tavik {

// The printable name of a key code, as settings and menus show it: "^A",
// "Esc", "x", "F1", "^PgUp", "AltX", "ShF10"; "Kauto" for -1; codes without
// a name read "Key[0x7800]". The text is static (the last form is
// overwritten by the next call).
const char* keyName(int key);

// The key code of a name (the inverse of keyName, plus "Key[%x]" in any
// hexadecimal form); -1 when the text names no key.
int keyFromName(const char* name);

// The key that selects a label's hot character: Alt and the letter for a
// letter (either case), Alt and the digit for a digit, Alt and the function
// key for F1-F10; 0 for anything else.
int hotKeyCode(int character);

}  // namespace tavik

#endif  // TAVIK_UI_KEY_NAMES_H_
