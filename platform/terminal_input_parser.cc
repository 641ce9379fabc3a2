#include "platform/terminal_input_parser.h"

#include <algorithm>

#include "platform/terminal_glyphs.h"
#include "platform/terminal_keys.h"

namespace tavik {

namespace {

constexpr unsigned char kEsc = 0x1b;
// A sequence longer than this is not one we know; its bytes are dropped.
constexpr size_t kMaxSequence = 48;

// Keys that terminals send as sequences, before their modifiers apply.
enum Base { kNone, kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel,
            kBackTab, kF1 };  // kF1 + n - 1 is Fn

struct NumberKey {
  int number;  // ESC [ number ~
  int base;
  uint16_t shift;
};

// xterm, tmux and the Linux console; 25-34 are the console's Shift+F1-F8
// (its F13-F20), 7 and 8 the Home and End of rxvt-like terminals.
const NumberKey kNumberKeys[] = {
    {1, kHome, 0},        {2, kIns, 0},          {3, kDel, 0},          {4, kEnd, 0},
    {5, kPgUp, 0},        {6, kPgDn, 0},         {7, kHome, 0},         {8, kEnd, 0},
    {11, kF1, 0},         {12, kF1 + 1, 0},      {13, kF1 + 2, 0},      {14, kF1 + 3, 0},
    {15, kF1 + 4, 0},     {17, kF1 + 5, 0},      {18, kF1 + 6, 0},      {19, kF1 + 7, 0},
    {20, kF1 + 8, 0},     {21, kF1 + 9, 0},      {23, kF1 + 10, 0},     {24, kF1 + 11, 0},
    {25, kF1, kShiftLeft},     {26, kF1 + 1, kShiftLeft}, {28, kF1 + 2, kShiftLeft},
    {29, kF1 + 3, kShiftLeft}, {31, kF1 + 4, kShiftLeft}, {32, kF1 + 5, kShiftLeft},
    {33, kF1 + 6, kShiftLeft}, {34, kF1 + 7, kShiftLeft},
};

struct LetterKey {
  char final;  // ESC [ final, ESC [ 1 ; mod final, ESC O final
  int base;
};

const LetterKey kLetterKeys[] = {
    {'A', kUp},     {'B', kDown},   {'C', kRight},  {'D', kLeft},   {'H', kHome},
    {'F', kEnd},    {'P', kF1},     {'Q', kF1 + 1}, {'R', kF1 + 2}, {'S', kF1 + 3},
    {'Z', kBackTab},
};

// Keys of the keypad in application mode (ESC O final) that stand for characters.
struct KeypadKey {
  char final;
  uint16_t key;
};

const KeypadKey kKeypadKeys[] = {
    {'M', kKeyEnter}, {'j', '*'}, {'k', '+'}, {'l', ','}, {'m', '-'}, {'n', '.'},
    {'o', '/'},       {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'}, {'t', '4'},
    {'u', '5'},       {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'}, {'X', '='},
};

// xterm's modifier parameter is 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
uint16_t modifierShift(int parameter) {
  if (parameter < 2) return 0;
  int bits = parameter - 1;
  uint16_t shift = 0;
  if (bits & 1) shift |= kShiftLeft;
  if (bits & (2 | 8)) shift |= kShiftAlt;
  if (bits & 4) shift |= kShiftCtrl;
  return shift;
}

// The PC key code of a sequence key with its shift state. Alt wins over Ctrl
// and Ctrl over Shift, as on the PC keyboard.
uint16_t composeKey(int base, uint16_t shift) {
  bool alt = shift & kShiftAlt;
  bool ctrl = shift & kShiftCtrl;
  bool sh = shift & (kShiftLeft | kShiftRight);
  if (base >= kF1) {
    int n = base - kF1;  // 0 for F1
    if (n >= 10) return n == 10 ? kKeyF11 : kKeyF12;
    if (alt) return static_cast<uint16_t>(kKeyAltF1 + n * 0x100);
    if (ctrl) return static_cast<uint16_t>(kKeyCtrlF1 + n * 0x100);
    if (sh) return static_cast<uint16_t>(kKeyShiftF1 + n * 0x100);
    return static_cast<uint16_t>(kKeyF1 + n * 0x100);
  }
  switch (base) {
    case kUp: return kKeyUp;
    case kDown: return kKeyDown;
    case kLeft: return ctrl ? kKeyCtrlLeft : kKeyLeft;
    case kRight: return ctrl ? kKeyCtrlRight : kKeyRight;
    case kHome: return ctrl ? kKeyCtrlHome : kKeyHome;
    case kEnd: return ctrl ? kKeyCtrlEnd : kKeyEnd;
    case kPgUp: return ctrl ? kKeyCtrlPgUp : kKeyPgUp;
    case kPgDn: return ctrl ? kKeyCtrlPgDn : kKeyPgDn;
    case kIns: return kKeyIns;
    case kDel: return kKeyDel;
    case kBackTab: return kKeyBackTab;
  }
  return 0;
}

void pushKey(uint16_t key, uint16_t shift, std::vector<TerminalInput>* out) {
  TerminalInput in;
  in.kind = TerminalInput::kKey;
  in.key = key;
  in.shift = shift;
  out->push_back(in);
}

void pushBase(int base, uint16_t shift, std::vector<TerminalInput>* out) {
  if (base == kBackTab) shift |= kShiftLeft;
  pushKey(composeKey(base, shift), shift, out);
}

// A byte typed on its own. Control bytes are Ctrl and a letter; of DEL and
// BS, the one the terminal sends for Backspace is Backspace and the other
// Ctrl+Backspace.
void pushByte(unsigned char c, unsigned char backspace, uint16_t shift,
              std::vector<TerminalInput>* out) {
  if (c == 0x03) {
    TerminalInput in;
    in.kind = TerminalInput::kBreak;
    out->push_back(in);
    return;
  }
  uint16_t key = c;
  if (c == 0x7f || c == 0x08) {
    key = c == backspace ? kKeyBackspace : kKeyCtrlBackspace;
    if (key == kKeyCtrlBackspace) shift |= kShiftCtrl;
  } else if (c == 0) {
    key = 0x0300;  // Ctrl+@, as the PC gives it
    shift |= kShiftCtrl;
  } else if (c < 0x20 && c != kKeyTab && c != kKeyEnter &&
             c != kKeyCtrlJ && c != kEsc) {
    shift |= kShiftCtrl;
  } else if (c >= 'A' && c <= 'Z') {
    shift |= kShiftLeft;
  }
  pushKey(key, shift, out);
}

bool isParameterByte(unsigned char c) { return c >= 0x30 && c <= 0x3f; }
bool isIntermediateByte(unsigned char c) { return c >= 0x20 && c <= 0x2f; }
bool isFinalByte(unsigned char c) { return c >= 0x40 && c <= 0x7e; }

// Reads up to `max` decimal parameters separated by ';'; missing ones are -1.
int parseParameters(const std::string& s, size_t begin, size_t end, int* params, int max) {
  int count = 0;
  int value = -1;
  for (size_t i = begin; i < end; ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      if (value < 0) value = 0;
      if (value < 100000) value = value * 10 + (c - '0');
    } else if (c == ';') {
      if (count < max) params[count] = value;
      ++count;
      value = -1;
    }
  }
  if (count < max) params[count] = value;
  ++count;
  for (int i = count; i < max; ++i) params[i] = -1;
  return count;
}

}  // namespace

int TerminalInputParser::pendingTimeoutMs() const {
  if (held_.size() == 1 && static_cast<unsigned char>(held_[0]) == kEsc) return escGapMs_;
  return sequenceGapMs_;
}

void TerminalInputParser::feed(const char* data, size_t size,
                               std::vector<TerminalInput>* out) {
  held_.append(data, size);
  size_t pos = 0;
  while (pos < held_.size()) {
    size_t used = decodeOne(pos, false, out);
    if (used == 0) break;
    pos += used;
  }
  held_.erase(0, pos);
}

void TerminalInputParser::timeout(std::vector<TerminalInput>* out) {
  size_t pos = 0;
  while (pos < held_.size()) {
    size_t used = decodeOne(pos, true, out);
    pos += used == 0 ? 1 : used;
  }
  held_.clear();
}

size_t TerminalInputParser::decodeOne(size_t pos, bool flush,
                                      std::vector<TerminalInput>* out) {
  unsigned char c = held_[pos];
  if (c >= 0x80) return decodeUtf8(pos, flush, out);
  if (c != kEsc) {
    pushByte(c, backspaceByte_, 0, out);
    return 1;
  }
  if (pos + 1 >= held_.size()) {
    if (!flush) return 0;
    pushKey(kKeyEsc, 0, out);
    return 1;
  }
  unsigned char next = held_[pos + 1];
  // A sequence is decided on its first kMaxSequence + 1 bytes, so it decodes
  // the same however its bytes were split between reads.
  limit_ = std::min(held_.size(), pos + kMaxSequence + 1);
  size_t used = 0;
  if (next == '[') {
    used = decodeCsi(pos, out);
  } else if (next == 'O') {
    used = decodeSs3(pos, out);
  } else if (next == kEsc || next >= 0x80) {
    // Esc Esc is two presses of Esc; Alt with a non-ASCII character is not a
    // PC key, so the character stands alone after the Esc.
    pushKey(kKeyEsc, 0, out);
    return 1;
  } else {
    decodeAlt(next, out);
    return 2;
  }
  if (used > 0) return used;
  if (!flush && held_.size() - pos <= kMaxSequence) return 0;
  // Never finished: Esc and the next byte were Alt and that key, the rest
  // were typed on their own.
  decodeAlt(next, out);
  return 2;
}

void TerminalInputParser::decodeAlt(unsigned char c, std::vector<TerminalInput>* out) {
  if (uint8_t scan = letterScanCode(static_cast<char>(c))) {
    uint16_t shift = kShiftAlt | ((c >= 'A' && c <= 'Z') ? kShiftLeft : 0);
    pushKey(static_cast<uint16_t>(scan << 8), shift, out);
  } else if (c >= '1' && c <= '9') {
    pushKey(static_cast<uint16_t>(kKeyAlt1 + (c - '1') * 0x100), kShiftAlt, out);
  } else if (c == '0') {
    pushKey(kKeyAlt0, kShiftAlt, out);
  } else {
    pushByte(c, backspaceByte_, kShiftAlt, out);
  }
}

size_t TerminalInputParser::decodeCsi(size_t pos, std::vector<TerminalInput>* out) {
  size_t i = pos + 2;
  if (i >= limit_) return 0;
  unsigned char first = held_[i];
  if (first == '[') {  // Linux console F1-F5: ESC [ [ A..E
    if (i + 1 >= limit_) return 0;
    unsigned char f = held_[i + 1];
    if (f >= 'A' && f <= 'E') pushBase(kF1 + (f - 'A'), 0, out);
    return 4;
  }
  if (first == '<') return decodeSgrMouse(pos, out);
  if (first == 'M') return decodeX10Mouse(pos, out);
  size_t end = i;
  while (end < limit_ && isParameterByte(held_[end])) ++end;
  while (end < limit_ && isIntermediateByte(held_[end])) ++end;
  if (end >= limit_) return 0;
  unsigned char final = held_[end];
  size_t used = end + 1 - pos;
  if (!isFinalByte(final)) {
    // Not a sequence after all: drop Esc [ and decode the rest as typed.
    return 2;
  }
  if (first == '?' || first == '>' || first == '=') return used;  // replies, not keys
  int params[3];
  parseParameters(held_, i, end, params, 3);
  if (final == '~') {
    for (const NumberKey& k : kNumberKeys) {
      if (k.number == params[0]) {
        pushBase(k.base, static_cast<uint16_t>(k.shift | modifierShift(params[1])), out);
        break;
      }
    }
    return used;
  }
  for (const LetterKey& k : kLetterKeys) {
    if (k.final == final) {
      pushBase(k.base, modifierShift(params[1]), out);
      break;
    }
  }
  return used;
}

size_t TerminalInputParser::decodeSs3(size_t pos, std::vector<TerminalInput>* out) {
  size_t i = pos + 2;
  int modifier = 0;
  // Some terminals put the modifier between O and the final: ESC O 5 P.
  while (i < limit_ && held_[i] >= '0' && held_[i] <= '9') {
    modifier = modifier * 10 + (held_[i] - '0');
    ++i;
    if (i - pos > 6) return 2;
  }
  if (i >= limit_) return 0;
  char final = held_[i];
  size_t used = i + 1 - pos;
  for (const LetterKey& k : kLetterKeys) {
    if (k.final == final) {
      pushBase(k.base, modifierShift(modifier), out);
      return used;
    }
  }
  for (const KeypadKey& k : kKeypadKeys) {
    if (k.final == final) {
      pushKey(k.key, 0, out);
      return used;
    }
  }
  return used;
}

size_t TerminalInputParser::decodeSgrMouse(size_t pos, std::vector<TerminalInput>* out) {
  size_t i = pos + 3;  // after ESC [ <
  size_t end = i;
  while (end < limit_ && ((held_[end] >= '0' && held_[end] <= '9') || held_[end] == ';'))
    ++end;
  if (end >= limit_) return 0;
  size_t used = end + 1 - pos;
  char final = held_[end];
  if (final != 'M' && final != 'm') return used;
  int params[3];
  if (parseParameters(held_, i, end, params, 3) != 3 || params[0] < 0 || params[1] < 1 ||
      params[2] < 1)
    return used;
  mouseReport(params[0], params[1] - 1, params[2] - 1, final == 'm', out);
  return used;
}

size_t TerminalInputParser::decodeX10Mouse(size_t pos, std::vector<TerminalInput>* out) {
  if (pos + 5 >= limit_) return 0;
  int code = static_cast<unsigned char>(held_[pos + 3]) - 32;
  int x = static_cast<unsigned char>(held_[pos + 4]) - 33;
  int y = static_cast<unsigned char>(held_[pos + 5]) - 33;
  if (code >= 0 && x >= 0 && y >= 0) {
    // X10 reports a release without saying which button: all are up.
    bool release = (code & 3) == 3 && !(code & 32);
    if (release) buttons_ = 0;
    mouseReport(code, x, y, release, out);
  }
  return 6;
}

void TerminalInputParser::mouseReport(int code, int x, int y, bool release,
                                      std::vector<TerminalInput>* out) {
  if (code & 64) return;  // the wheel: no PC mouse had one
  // Terminal buttons are 0 left, 1 middle, 2 right; the PC's bits 0 left,
  // 1 right, 2 middle.
  static const uint16_t kBit[4] = {1, 4, 2, 0};
  uint16_t bit = kBit[code & 3];
  if (!(code & 32)) {
    if (release)
      buttons_ = static_cast<uint16_t>(buttons_ & ~bit);
    else
      buttons_ |= bit;
  }
  TerminalInput in;
  in.kind = TerminalInput::kMouse;
  in.buttons = buttons_;
  in.x = static_cast<int16_t>(x > 32767 ? 32767 : x);
  in.y = static_cast<int16_t>(y > 32767 ? 32767 : y);
  if (code & 4) in.shift |= kShiftLeft;
  if (code & 8) in.shift |= kShiftAlt;
  if (code & 16) in.shift |= kShiftCtrl;
  out->push_back(in);
}

size_t TerminalInputParser::decodeUtf8(size_t pos, bool flush,
                                       std::vector<TerminalInput>* out) {
  unsigned char c = held_[pos];
  size_t length;
  uint32_t cp;
  if (c >= 0xc2 && c <= 0xdf) {
    length = 2;
    cp = c & 0x1f;
  } else if (c >= 0xe0 && c <= 0xef) {
    length = 3;
    cp = c & 0x0f;
  } else if (c >= 0xf0 && c <= 0xf4) {
    length = 4;
    cp = c & 0x07;
  } else {
    return 1;  // not a lead byte: dropped
  }
  for (size_t k = 1; k < length; ++k) {
    if (pos + k >= held_.size()) return flush ? 1 : 0;
    unsigned char d = held_[pos + k];
    if ((d & 0xc0) != 0x80) return k;  // broken: drop what was read
    cp = (cp << 6) | (d & 0x3f);
  }
  if (cp < 0xA0 || (cp >= 0xD800 && cp < 0xE000)) return length;  // C1 controls, surrogates: dropped
  // The code page's upper half keeps its keys; its symbols for control
  // bytes would read as control keys, so they, like every character it
  // lacks, come as kKeyUnicodeCharacter.
  int byte = cp437FromUnicode(cp);
  TerminalInput in;
  in.kind = TerminalInput::kKey;
  in.key = byte >= 0x80 ? static_cast<uint16_t>(byte) : kKeyUnicodeCharacter;
  in.text = cp;
  out->push_back(in);
  return length;
}

}  // namespace tavik
