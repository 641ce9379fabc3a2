/*
 * Checks the conversion between key codes and their printed names in both directions, and the
 * mapping from a character or function key to its hot key code. The tables pin single values,
 * while a loop sends codes through keyName and back through keyFromName, so two of those codes
 * sharing one name would fail there.
 */
#include "ui/key_names.h"

#include <gtest/gtest.h>

#include <string>

namespace tavik {
namespace {

TEST(KeyNamesTest, NamesOfTheTables) {
  struct {
    int key;
    const char* name;
  } cases[] = {
      {-1, "Kauto"},     {0, ""},          {1, "^A"},          {7, "^G"},
      {8, "Bksp"},       {9, "Tab"},       {10, "\\n"},        {13, "\\r"},
      {26, "^Z"},        {27, "Esc"},      {28, "^\\"},        {31, "^_"},
      {127, "^Bksp"},    {'a', "a"},       {0xfb, "\xfb"},     {0x0f00, "BackTab"},
      {0x2d00, "AltX"},  {0x3b00, "F1"},   {0x4400, "F10"},    {0x4900, "PgUp"},
      {0x5300, "Del"},   {0x5d00, "ShF10"}, {0x5e00, "^F1"},   {0x7100, "AltF10"},
      {0x7300, "^Left"}, {0x8400, "^PgUp"}, {0x9300, "^PgDn"}, {0x7800, "Key[0x7800]"},
      {0x7600, "Key[0x7600]"},
  };
  for (const auto& c : cases) EXPECT_STREQ(keyName(c.key), c.name) << std::hex << c.key;
}

TEST(KeyNamesTest, NamesReadBack) {
  EXPECT_EQ(keyFromName("Key[5300]"), 0x5300);
  EXPECT_EQ(keyFromName("Del"), 0x5300);
  EXPECT_EQ(keyFromName("Key[0x7800]"), 0x7800);
  EXPECT_EQ(keyFromName("nokey"), -1);
  EXPECT_EQ(keyFromName("x"), 'x');
  EXPECT_EQ(keyFromName("^Bksp"), 127);
  EXPECT_EQ(keyFromName(""), 0);
  // Every named key reads back as itself.
  for (int key = 1; key < 0x10000; key += (key < 256 ? 1 : 256)) {
    // The step is 1 below 256 and 256 from there on, so the loop visits 1 to 255 and then 0x100,
    // 0x200 up to 0xff00.
    std::string name = keyName(key);
    EXPECT_EQ(keyFromName(name.c_str()), key) << name;
  }
}

TEST(KeyNamesTest, HotKeyCodes) {
  EXPECT_EQ(hotKeyCode('F'), 0x2100);
  EXPECT_EQ(hotKeyCode('f'), 0x2100);
  EXPECT_EQ(hotKeyCode('O'), 0x1800);
  EXPECT_EQ(hotKeyCode('1'), 0x7800);
  EXPECT_EQ(hotKeyCode('9'), 0x8000);
  EXPECT_EQ(hotKeyCode('0'), 0x8100);
  EXPECT_EQ(hotKeyCode(0x3b00), 0x6800);
  EXPECT_EQ(hotKeyCode(0x4400), 0x7100);
  // Zero is the answer for a key without a hot key code.
  EXPECT_EQ(hotKeyCode('-'), 0);
  EXPECT_EQ(hotKeyCode(0x4500), 0);
}

}  // namespace
}  // namespace tavik
