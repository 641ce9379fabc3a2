#ifndef TAVIK_PLATFORM_TERMINAL_INPUT_PARSER_H_
#define TAVIK_PLATFORM_TERMINAL_INPUT_PARSER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavik {

// One decoded piece of terminal input.
struct TerminalInput {
  enum Kind { kKey, kMouse, kBreak };
  Kind kind = kKey;
  uint16_t key = 0;      // kKey: the PC key code (platform/terminal_keys.h)
  uint16_t shift = 0;    // kKey, kMouse: Shift, Ctrl and Alt bits
  uint16_t buttons = 0;  // kMouse: bit 0 left, bit 1 right, bit 2 middle
  int16_t x = 0;         // kMouse: cell column, 0 at the left
  int16_t y = 0;         // kMouse: cell row, 0 at the top
  // kKey: the character typed when it is not ASCII (0 otherwise). Its key
  // is the code page 437 byte where the code page has one, else
  // kKeyUnicodeCharacter.
  char32_t text = 0;
};

// The key of a typed character that code page 437 lacks.
constexpr uint16_t kKeyUnicodeCharacter = 0xFF00;

// Turns the bytes a terminal sends into PC key codes, mouse states and
// Ctrl-Break. It understands the sequences of xterm, tmux/screen and the
// Linux console, SGR and X10 mouse reports and UTF-8 text (each character
// with its code page 437 key and its Unicode value). Bytes of an unfinished sequence are held until more arrive or the
// caller reports a quiet gap with `timeout`.
class TerminalInputParser {
 public:
  // Decodes `data` after any held bytes and appends what is complete to `out`.
  void feed(const char* data, size_t size, std::vector<TerminalInput>* out);
  void feed(const std::string& data, std::vector<TerminalInput>* out) {
    feed(data.data(), data.size(), out);
  }

  // True while bytes of an unfinished sequence are held.
  bool pending() const { return !held_.empty(); }

  // How long after the last byte the held bytes may still be the start of a
  // sequence: the Esc gap for a lone Esc, the sequence gap inside one.
  int pendingTimeoutMs() const;

  // The quiet gap has passed: the held bytes are keys typed on their own (a
  // lone Esc is the Esc key, Esc and a letter Alt and the letter).
  void timeout(std::vector<TerminalInput>* out);

  void setEscGapMs(int ms) { escGapMs_ = ms; }
  void setSequenceGapMs(int ms) { sequenceGapMs_ = ms; }
  // The byte the terminal sends for Backspace (DEL, 7Fh, unless told): it
  // gives Backspace (8); the other of 7Fh and 08h gives Ctrl+Backspace (127).
  void setBackspaceByte(unsigned char byte) { backspaceByte_ = byte; }

 private:
  // Decodes the item at `pos`; the number of bytes used, 0 when the bytes
  // held do not finish it yet. `flush` decodes an unfinished start anyway.
  size_t decodeOne(size_t pos, bool flush, std::vector<TerminalInput>* out);
  size_t decodeCsi(size_t pos, std::vector<TerminalInput>* out);
  size_t decodeSs3(size_t pos, std::vector<TerminalInput>* out);
  size_t decodeSgrMouse(size_t pos, std::vector<TerminalInput>* out);
  size_t decodeX10Mouse(size_t pos, std::vector<TerminalInput>* out);
  size_t decodeUtf8(size_t pos, bool flush, std::vector<TerminalInput>* out);
  void decodeAlt(unsigned char c, std::vector<TerminalInput>* out);
  void mouseReport(int code, int x, int y, bool release, std::vector<TerminalInput>* out);

  std::string held_;
  // End of the held bytes the sequence being decoded may use.
  size_t limit_ = 0;
  uint16_t buttons_ = 0;
  int escGapMs_ = 25;
  int sequenceGapMs_ = 100;
  unsigned char backspaceByte_ = 0x7f;
};

}  // namespace tavik

#endif  // TAVIK_PLATFORM_TERMINAL_INPUT_PARSER_H_
