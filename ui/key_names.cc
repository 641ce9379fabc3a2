/*
 * Turns key codes into names and names into codes, and works out the Alt key for a hot character.
 * Codes below 256 are characters; above that the high byte is a scan code. keyName and keyFromName
 * read the same two tables, so an entry added there works in both directions. keyFromName tries a
 * single character first and the hexadecimal form last.
 */
#include "ui/key_names.h"

#include <cstdio>
#include <cstring>

namespace tavik {

namespace {

const char* const kControlNames[32] = {
    "",   "^A", "^B", "^C", "^D",  "^E",  "^F",  "^G", "Bksp", "Tab", "\\n",
    "^K", "^L", "\\r", "^N", "^O", "^P",  "^Q",  "^R", "^S",   "^T",  "^U",
    "^V", "^W", "^X", "^Y", "^Z",  "Esc", "^\\", "^]", "^^",   "^_"};

// Names by scan code; empty where the key has none.
struct ScanName {
  int scan;
  const char* name;
};

const ScanName kScanNames[] = {
    {0x0f, "BackTab"}, {0x10, "AltQ"},   {0x11, "AltW"},   {0x12, "AltE"},   {0x13, "AltR"},
    {0x14, "AltT"},    {0x15, "AltY"},   {0x16, "AltU"},   {0x17, "AltI"},   {0x18, "AltO"},
    {0x19, "AltP"},    {0x1e, "AltA"},   {0x1f, "AltS"},   {0x20, "AltD"},   {0x21, "AltF"},
    {0x22, "AltG"},    {0x23, "AltH"},   {0x24, "AltJ"},   {0x25, "AltK"},   {0x26, "AltL"},
    {0x2c, "AltZ"},    {0x2d, "AltX"},   {0x2e, "AltC"},   {0x2f, "AltV"},   {0x30, "AltB"},
    {0x31, "AltN"},    {0x32, "AltM"},   {0x3b, "F1"},     {0x3c, "F2"},     {0x3d, "F3"},
    {0x3e, "F4"},      {0x3f, "F5"},     {0x40, "F6"},     {0x41, "F7"},     {0x42, "F8"},
    {0x43, "F9"},      {0x44, "F10"},    {0x47, "Home"},   {0x48, "Up"},     {0x49, "PgUp"},
    {0x4b, "Left"},    {0x4d, "Right"},  {0x4f, "End"},    {0x50, "Down"},   {0x51, "PgDn"},
    {0x52, "Ins"},     {0x53, "Del"},    {0x54, "ShF1"},   {0x55, "ShF2"},   {0x56, "ShF3"},
    {0x57, "ShF4"},    {0x58, "ShF5"},   {0x59, "ShF6"},   {0x5a, "ShF7"},   {0x5b, "ShF8"},
    {0x5c, "ShF9"},    {0x5d, "ShF10"},  {0x5e, "^F1"},    {0x5f, "^F2"},    {0x60, "^F3"},
    {0x61, "^F4"},     {0x62, "^F5"},    {0x63, "^F6"},    {0x64, "^F7"},    {0x65, "^F8"},
    {0x66, "^F9"},     {0x67, "^F10"},   {0x68, "AltF1"},  {0x69, "AltF2"},  {0x6a, "AltF3"},
    {0x6b, "AltF4"},   {0x6c, "AltF5"},  {0x6d, "AltF6"},  {0x6e, "AltF7"},  {0x6f, "AltF8"},
    {0x70, "AltF9"},   {0x71, "AltF10"}, {0x73, "^Left"},  {0x74, "^Right"}, {0x75, "^End"},
    {0x77, "^Home"},   {0x84, "^PgUp"},  {0x93, "^PgDn"},
};

// Indexes the names by scan code, so scan values in kScanNames must stay below 256. The second
// byte of a characters row stays zero and ends the string.
struct Tables {
  const char* scan[256] = {};
  char characters[256][2] = {};
  Tables() {
    for (const ScanName& s : kScanNames) scan[s.scan] = s.name;
    for (int c = 0; c < 256; ++c) characters[c][0] = static_cast<char>(c);
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

}  // namespace

const char* keyName(int key) {
  if (key == -1) return "Kauto";
  // -2, for instance, becomes 0xfffe and reads Key[0xfffe].
  if (key < 0 || key > 0xffff) key &= 0xffff;
  if (key < 32) return kControlNames[key];
  if (key == 127) return "^Bksp";
  if (key < 256) return tables().characters[key];
  // The low byte plays no part here: 0x3b00 and 0x3b01 both read F1.
  const char* name = tables().scan[key >> 8];
  if (name != nullptr) return name;
  static char buffer[16];
  // The longest result, Key[0xffff], takes 12 bytes with its terminator.
  std::snprintf(buffer, sizeof buffer, "Key[0x%x]", key);
  return buffer;
}

int keyFromName(const char* name) {
  size_t length = std::strlen(name);
  if (length == 0) return 0;  // the name of key 0
  if (length == 1) return static_cast<unsigned char>(name[0]);
  for (int i = 0; i < 32; ++i) {
    // The second character tells most names apart; compare it first.
    if (kControlNames[i][0] != 0 && kControlNames[i][1] != name[1]) continue;
    if (std::strcmp(kControlNames[i], name) == 0) return i;
  }
  if (std::strcmp(name, "^Bksp") == 0) return 127;
  for (const ScanName& s : kScanNames) {
    if (std::strcmp(s.name, name) == 0) return s.scan << 8;
  }
  unsigned value = 0;
  char tail = 0;
  // %x takes digits with or without 0x; the %c must then find the closing bracket, so Key[0x7800
  // yields one field and is refused.
  if (std::sscanf(name, "Key[%x%c", &value, &tail) == 2 && tail == ']' && value <= 0xffff)
    return static_cast<int>(value);
  // Kauto ends up here too and so gets its code, -1.
  return -1;
}

int hotKeyCode(int character) {
  if (character >= 0 && character < 256) {
    if (uint8_t scan = letterScanCode(static_cast<char>(character))) return scan << 8;
    // '3' gives kKeyAlt1 + 0x200.
    if (character >= '1' && character <= '9') return kKeyAlt1 + (character - '1') * 0x100;
    if (character == '0') return kKeyAlt0;
  }
  // F1 is 0x3b00, and adding 0x2d00 gives 0x6800, AltF1 in the table.
  if (character >= kKeyF1 && character <= kKeyF10 && (character & 0xff) == 0)
    return character + 0x2d00;
  return 0;
}

}  // namespace tavik
