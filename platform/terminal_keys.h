#ifndef TAVIK_PLATFORM_TERMINAL_KEYS_H_
#define TAVIK_PLATFORM_TERMINAL_KEYS_H_

#include <cstdint>

namespace tavik {

// Key codes as the PC BIOS gives them: a key with a character is that
// character (1-255); a key without one is its scan code times 256.
constexpr uint16_t kKeyBackspace = 8;
constexpr uint16_t kKeyTab = 9;
constexpr uint16_t kKeyCtrlJ = 10;
constexpr uint16_t kKeyCtrlZ = 26;  // stops the program unless bound
constexpr uint16_t kKeyEnter = 13;
constexpr uint16_t kKeyEsc = 27;
constexpr uint16_t kKeyCtrlBackspace = 127;
constexpr uint16_t kKeyBackTab = 0x0F00;
constexpr uint16_t kKeyF1 = 0x3B00;  // F1-F10: 3B00h-4400h
constexpr uint16_t kKeyF2 = 0x3C00;
constexpr uint16_t kKeyF3 = 0x3D00;
constexpr uint16_t kKeyF9 = 0x4300;
constexpr uint16_t kKeyF10 = 0x4400;
constexpr uint16_t kKeyHome = 0x4700;
constexpr uint16_t kKeyUp = 0x4800;
constexpr uint16_t kKeyPgUp = 0x4900;
constexpr uint16_t kKeyLeft = 0x4B00;
constexpr uint16_t kKeyRight = 0x4D00;
constexpr uint16_t kKeyEnd = 0x4F00;
constexpr uint16_t kKeyDown = 0x5000;
constexpr uint16_t kKeyPgDn = 0x5100;
constexpr uint16_t kKeyIns = 0x5200;
constexpr uint16_t kKeyDel = 0x5300;
constexpr uint16_t kKeyShiftF1 = 0x5400;  // to 5D00h
constexpr uint16_t kKeyShiftF10 = 0x5D00;
constexpr uint16_t kKeyCtrlF1 = 0x5E00;  // to 6700h
constexpr uint16_t kKeyAltF1 = 0x6800;   // to 7100h
constexpr uint16_t kKeyCtrlLeft = 0x7300;
constexpr uint16_t kKeyCtrlRight = 0x7400;
constexpr uint16_t kKeyCtrlEnd = 0x7500;
constexpr uint16_t kKeyCtrlHome = 0x7700;
constexpr uint16_t kKeyAlt1 = 0x7800;  // Alt+1 to Alt+9: 7800h-8000h
constexpr uint16_t kKeyAlt0 = 0x8100;
constexpr uint16_t kKeyCtrlPgUp = 0x8400;
constexpr uint16_t kKeyF11 = 0x8500;
constexpr uint16_t kKeyF12 = 0x8600;
// Ctrl+PgDn is 7600h on the PC, but the key-name table and the article view
// know it as 9300h, so the terminal reports 9300h.
constexpr uint16_t kKeyCtrlPgDn = 0x9300;

// Shift-state bits, as the BIOS reports them with a key.
constexpr uint16_t kShiftRight = 0x01;
constexpr uint16_t kShiftLeft = 0x02;
constexpr uint16_t kShiftCtrl = 0x04;
constexpr uint16_t kShiftAlt = 0x08;

// The scan code of a letter key ('A'-'Z', either case), 0 for other bytes.
uint8_t letterScanCode(char letter);

}  // namespace tavik

#endif  // TAVIK_PLATFORM_TERMINAL_KEYS_H_
