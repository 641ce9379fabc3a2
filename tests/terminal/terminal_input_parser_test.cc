/*
 * Feeds terminal byte strings to TerminalInputParser and checks the keys, breaks and mouse events
 * that come out. Input goes in through feed, which appends finished events to a vector; bytes that
 * could still grow into a sequence are held until more arrive or timeout is called. Most tests use
 * decode, which does both steps on a new parser. Tests of split input, held bytes or the backspace
 * setting drive the parser themselves. No test waits in real time: calling timeout stands for the
 * quiet gap.
 */
#include "platform/terminal_input_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal_capabilities.h"
#include "platform/terminal_keys.h"

namespace tavik {
namespace {

// The bytes don't tell which Shift key was held, so the table expects kShiftLeft wherever Shift is
// part of a key.
constexpr uint16_t S = kShiftLeft;
constexpr uint16_t C = kShiftCtrl;
constexpr uint16_t A = kShiftAlt;

// With quiet false, bytes still held at the end stay in the parser and are missing from the
// result.
std::vector<TerminalInput> decode(const std::string& bytes, bool quiet = true) {
  TerminalInputParser parser;
  std::vector<TerminalInput> out;
  parser.feed(bytes, &out);
  if (quiet) parser.timeout(&out);
  return out;
}

// One row of the key table: what only labels a failure, while key and shift must both match
// exactly.
struct KeyCase {
  const char* what;
  std::string bytes;
  uint16_t key;
  uint16_t shift;
};

class KeySequenceTest : public testing::TestWithParam<KeyCase> {};

TEST_P(KeySequenceTest, DecodesToOneKey) {
  const KeyCase& c = GetParam();
  std::vector<TerminalInput> out = decode(c.bytes);
  // ASSERT rather than EXPECT, because the lines below read out[0], which doesn't exist when
  // nothing was decoded.
  ASSERT_EQ(out.size(), 1u) << c.what;
  EXPECT_EQ(out[0].kind, TerminalInput::kKey) << c.what;
  EXPECT_EQ(out[0].key, c.key) << c.what << std::hex << " got " << out[0].key;
  EXPECT_EQ(out[0].shift, c.shift) << c.what;
}

// In the xterm forms the number after the semicolon is 1 plus Shift 1, Alt 2 and Ctrl 4, so 5 is
// Ctrl and 7 is Ctrl+Alt. With Ctrl and Alt together the key code is the Alt one, but shift keeps
// both flags. Literals such as "\x1b" "f" are split because a hex escape takes in every hex digit
// after it. Alt+x and Alt+X share a key code and differ only in shift.
const KeyCase kKeyCases[] = {
    // Characters and control keys.
    {"a", "a", 'a', 0},
    {"A", "A", 'A', S},
    {"Enter", "\r", kKeyEnter, 0},
    {"Ctrl+J", "\n", kKeyCtrlJ, 0},
    {"Tab", "\t", kKeyTab, 0},
    {"Backspace (DEL)", "\x7f", kKeyBackspace, 0},
    {"Ctrl+Backspace (BS)", "\x08", kKeyCtrlBackspace, C},
    {"Ctrl+A", "\x01", 1, C},
    {"Ctrl+S", "\x13", 0x13, C},
    {"Ctrl+Q", "\x11", 0x11, C},
    {"Ctrl+Z", "\x1a", 0x1a, C},
    {"lone Esc", "\x1b", kKeyEsc, 0},
    {"e acute in UTF-8", "\xc3\xa9", 0x82, 0},
    {"box line in UTF-8", "\xe2\x94\x80", 0xc4, 0},
    {"euro sign, not in the code page", "\xe2\x82\xac", kKeyUnicodeCharacter, 0},
    {"CJK character", "\xe6\x97\xa5", kKeyUnicodeCharacter, 0},
    {"emoji", "\xf0\x9f\x98\x80", kKeyUnicodeCharacter, 0},
    // Function keys: xterm and tmux.
    {"F1 SS3", "\x1bOP", kKeyF1, 0},
    {"F4 SS3", "\x1bOS", 0x3e00, 0},
    {"F5", "\x1b[15~", 0x3f00, 0},
    {"F6", "\x1b[17~", 0x4000, 0},
    {"F10", "\x1b[21~", kKeyF10, 0},
    {"F11", "\x1b[23~", kKeyF11, 0},
    {"F12", "\x1b[24~", kKeyF12, 0},
    {"Shift+F1 xterm", "\x1b[1;2P", kKeyShiftF1, S},
    {"Shift+F5 xterm", "\x1b[15;2~", 0x5800, S},
    {"Shift+F10 xterm", "\x1b[21;2~", kKeyShiftF10, S},
    {"Ctrl+F1 xterm", "\x1b[1;5P", kKeyCtrlF1, C},
    {"Ctrl+F10 xterm", "\x1b[21;5~", 0x6700, C},
    {"Alt+F1 xterm", "\x1b[1;3P", kKeyAltF1, A},
    {"Alt+F10 xterm", "\x1b[21;3~", 0x7100, A},
    {"Alt+F4 old xterm", "\x1bO3S", 0x6b00, A},
    {"Ctrl+Alt+F2 is Alt", "\x1b[1;7Q", 0x6900, A | C},
    // Function keys: Linux console.
    {"F1 console", "\x1b[[A", kKeyF1, 0},
    {"F5 console", "\x1b[[E", 0x3f00, 0},
    {"Shift+F1 console", "\x1b[25~", kKeyShiftF1, S},
    {"Shift+F8 console", "\x1b[34~", 0x5b00, S},
    // Cursor keys in both cursor modes, and with modifiers.
    {"Up", "\x1b[A", kKeyUp, 0},
    {"Up application", "\x1bOA", kKeyUp, 0},
    {"Down", "\x1b[B", kKeyDown, 0},
    {"Right", "\x1b[C", kKeyRight, 0},
    {"Left", "\x1b[D", kKeyLeft, 0},
    {"Shift+Up", "\x1b[1;2A", kKeyUp, S},
    {"Shift+Down", "\x1b[1;2B", kKeyDown, S},
    {"Ctrl+Left", "\x1b[1;5D", kKeyCtrlLeft, C},
    {"Ctrl+Right", "\x1b[1;5C", kKeyCtrlRight, C},
    {"Home xterm", "\x1b[H", kKeyHome, 0},
    {"Home SS3", "\x1bOH", kKeyHome, 0},
    {"Home tmux", "\x1b[1~", kKeyHome, 0},
    {"Home rxvt", "\x1b[7~", kKeyHome, 0},
    {"End xterm", "\x1b[F", kKeyEnd, 0},
    {"End tmux", "\x1b[4~", kKeyEnd, 0},
    {"Ctrl+Home", "\x1b[1;5H", kKeyCtrlHome, C},
    {"Ctrl+End", "\x1b[1;5F", kKeyCtrlEnd, C},
    {"Ctrl+Home tmux", "\x1b[1;5~", kKeyCtrlHome, C},
    {"PgUp", "\x1b[5~", kKeyPgUp, 0},
    {"PgDn", "\x1b[6~", kKeyPgDn, 0},
    {"Ctrl+PgUp", "\x1b[5;5~", kKeyCtrlPgUp, C},
    {"Ctrl+PgDn", "\x1b[6;5~", kKeyCtrlPgDn, C},
    {"Ins", "\x1b[2~", kKeyIns, 0},
    {"Del", "\x1b[3~", kKeyDel, 0},
    {"Shift+Tab", "\x1b[Z", kKeyBackTab, S},
    {"keypad Enter", "\x1bOM", kKeyEnter, 0},
    // Alt with letters and digits.
    {"Alt+x", "\x1bx", 0x2d00, A},
    {"Alt+X", "\x1bX", 0x2d00, A | S},
    {"Alt+f", "\x1b" "f", 0x2100, A},
    {"Alt+1", "\x1b" "1", kKeyAlt1, A},
    {"Alt+9", "\x1b" "9", 0x8000, A},
    {"Alt+0", "\x1b" "0", kKeyAlt0, A},
    {"Alt+Shift+O waits, then is Alt+O", "\x1bO", 0x1800, A | S},
};

INSTANTIATE_TEST_SUITE_P(Keys, KeySequenceTest, testing::ValuesIn(kKeyCases));

TEST(TerminalInputParserTest, BackspaceIsTheByteTheTerminalSendsForIt) {
  struct Case {
    unsigned char backspace;
    const char* bytes;
    uint16_t key;
  };
  // Both codes are tried under both settings: the byte set as backspace gives Backspace, and the
  // other of the two gives Ctrl+Backspace.
  for (const Case& c : {Case{0x7f, "\x7f", kKeyBackspace}, Case{0x7f, "\x08", kKeyCtrlBackspace},
                        Case{0x08, "\x08", kKeyBackspace}, Case{0x08, "\x7f", kKeyCtrlBackspace}}) {
    TerminalInputParser parser;
    parser.setBackspaceByte(c.backspace);
    std::vector<TerminalInput> out;
    parser.feed(c.bytes, &out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].key, c.key) << std::hex << int(c.backspace) << " " << int(c.bytes[0]);
  }
}

TEST(TerminalInputParserTest, BackspaceByteComesFromTerminfoThenTheEraseCharacter) {
  struct Case {
    int kbs;
    int erase;
    unsigned char expected;
  };
  // The first value wins if it is 0x7f or 0x08, whatever the second says. With -1 or 0x1b the
  // second is used under the same condition, and when neither fits, as with -1 and 0x15, the
  // result is 0x7f.
  for (const Case& c : {Case{0x7f, 0x08, 0x7f}, Case{0x08, 0x7f, 0x08}, Case{-1, 0x08, 0x08},
                        Case{0x1b, 0x7f, 0x7f}, Case{-1, 0x15, 0x7f}})
    EXPECT_EQ(backspaceByte(c.kbs, c.erase), c.expected) << c.kbs << " " << c.erase;
}

TEST(TerminalInputParserTest, CtrlCIsCtrlBreak) {
  // The break takes its place between the two characters, so its order relative to typed keys is
  // kept.
  std::vector<TerminalInput> out = decode("a\x03" "b");
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1].kind, TerminalInput::kBreak);
  EXPECT_EQ(out[2].key, 'b');
}

TEST(TerminalInputParserTest, LoneEscWaitsForTheQuietGap) {
  TerminalInputParser parser;
  std::vector<TerminalInput> out;
  parser.feed("\x1b", &out);
  // Esc alone may be the start of a longer sequence, so feed holds it back and only timeout turns
  // it into a key.
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(parser.pending());
  EXPECT_EQ(parser.pendingTimeoutMs(), 25);
  parser.timeout(&out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].key, kKeyEsc);
  EXPECT_FALSE(parser.pending());
}

TEST(TerminalInputParserTest, SequenceSplitAcrossReadsStillDecodes) {
  // ssh may deliver a sequence in pieces; inside one the longer gap applies.
  const std::string seq = "\x1b[21;5~";
  // Cuts after each of the first six of the seven bytes. A cut of 1 leaves a bare Esc, which has
  // the short gap of 25 ms, so the 100 ms gap is checked from the cut after "[" on.
  for (size_t cut = 1; cut < seq.size(); ++cut) {
    TerminalInputParser parser;
    std::vector<TerminalInput> out;
    parser.feed(seq.substr(0, cut), &out);
    EXPECT_TRUE(out.empty()) << cut;
    if (cut > 1) {
      EXPECT_EQ(parser.pendingTimeoutMs(), 100) << cut;
    }
    parser.feed(seq.substr(cut), &out);
    ASSERT_EQ(out.size(), 1u) << cut;
    EXPECT_EQ(out[0].key, 0x6700) << cut;
  }
}

TEST(TerminalInputParserTest, KeysTypedAheadDecodeInOrder) {
  // All five keys arrive in one feed. Each sequence must end at its own final byte, or the
  // following key would be swallowed or read as plain characters.
  std::vector<TerminalInput> out = decode("x\x1b[A\x1bOP\x1b[6;5~y");
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[0].key, 'x');
  EXPECT_EQ(out[1].key, kKeyUp);
  EXPECT_EQ(out[2].key, kKeyF1);
  EXPECT_EQ(out[3].key, kKeyCtrlPgDn);
  EXPECT_EQ(out[4].key, 'y');
}

TEST(TerminalInputParserTest, EscEscIsTwoEscKeys) {
  // The second Esc must not be taken as a key pressed with Alt, although Esc before a letter means
  // just that.
  std::vector<TerminalInput> out = decode("\x1b\x1b");
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].key, kKeyEsc);
  EXPECT_EQ(out[1].key, kKeyEsc);
}

TEST(TerminalInputParserTest, UnknownSequencesAndRepliesAreDropped) {
  // An unassigned function key number, a device attributes reply and the start marker of a
  // bracketed paste. Each must be consumed up to its final byte; the z shows that no part of them
  // leaks out as typed text and that decoding goes on.
  std::vector<TerminalInput> out = decode("\x1b[99~\x1b[?1;2c\x1b[200~z");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].key, 'z');
}

TEST(TerminalInputParserTest, GarbageNeverOverrunsAndLeavesNothingHeld) {
  // Every prefix of a mix of sequences and broken bytes, then a quiet gap.
  const std::string bytes =
      "\x1b[<0;5\x1b[M\x01\x1b[1;\xff\xc3\x1b[[\x1bO9\x1b[<64;1;1M\x1b[<0;1;1Mq";
  // n runs from the empty input to the whole string, so the input breaks off once at every byte. A
  // single timeout must clear whatever is held, even inside a mouse report or a UTF-8 character.
  for (size_t n = 0; n <= bytes.size(); ++n) {
    TerminalInputParser parser;
    std::vector<TerminalInput> out;
    parser.feed(bytes.substr(0, n), &out);
    parser.timeout(&out);
    EXPECT_FALSE(parser.pending());
  }
  // A sequence that never gets its final byte: 502 bytes in all, fed without a timeout. The bound
  // allows the bytes to come out as separate events, but not more events than input could explain.
  std::string longRun = "\x1b[";
  longRun.append(500, '1');
  std::vector<TerminalInput> out = decode(longRun, false);
  EXPECT_LT(out.size(), 600u);
}

TEST(TerminalInputParserTest, SgrMouseGivesButtonStatesAndCells) {
  // The reports count columns and rows from 1 and the events from 0, so 10;5 becomes x 9, y 4. A
  // final M is a press or a movement and m a release; 32 added to the button number marks movement
  // with the button held.
  std::vector<TerminalInput> out =
      decode("\x1b[<0;10;5M\x1b[<32;11;5M\x1b[<0;11;5m\x1b[<2;1;1M\x1b[<2;1;1m");
  ASSERT_EQ(out.size(), 5u);
  for (const TerminalInput& in : out) EXPECT_EQ(in.kind, TerminalInput::kMouse);
  EXPECT_EQ(out[0].buttons, 1);
  EXPECT_EQ(out[0].x, 9);
  EXPECT_EQ(out[0].y, 4);
  EXPECT_EQ(out[1].buttons, 1);  // dragging keeps the button down
  EXPECT_EQ(out[1].x, 10);
  EXPECT_EQ(out[2].buttons, 0);
  EXPECT_EQ(out[3].buttons, 2);  // the terminal's button 2 is the PC's right button
  EXPECT_EQ(out[4].buttons, 0);
}

TEST(TerminalInputParserTest, MouseWithAltReportsAlt) {
  // The button field 8 is button 0 plus the Alt bit, so the press must come out as button state 1
  // with Alt in shift, not as some other button.
  std::vector<TerminalInput> out = decode("\x1b[<8;3;4M");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].shift, kShiftAlt);
  EXPECT_EQ(out[0].buttons, 1);
}

TEST(TerminalInputParserTest, MouseWheelIsIgnored) {
  // Button numbers 64 and 65 are the wheel's two directions; they must produce no event at all,
  // not even one without buttons.
  EXPECT_TRUE(decode("\x1b[<64;3;4M\x1b[<65;3;4M").empty());
}

TEST(TerminalInputParserTest, X10MouseReports) {
  // After ESC [ M come three bytes, each with 32 added: the blank is button 0, "!" (33) is column
  // or row 1 and so cell 0, and "#" (35) is 3, a release. These bytes are printable, so they must
  // not come out as typed keys.
  std::vector<TerminalInput> out = decode("\x1b[M !!\x1b[M#!!");
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].buttons, 1);
  EXPECT_EQ(out[0].x, 0);
  EXPECT_EQ(out[0].y, 0);
  EXPECT_EQ(out[1].buttons, 0);
}

// Typed characters beyond ASCII carry their Unicode value beside the key.
TEST(TerminalInputParserText, CharactersCarryTheirUnicodeValue) {
  struct Case {
    const char* bytes;
    char32_t text;
  };
  // The two bytes c3 a9 join to 0xE9: 3 shifted left by six bits, plus 0x29. For plain "a" text
  // stays 0, as the key already holds the character.
  const Case cases[] = {{"\xc3\xa9", 0xE9}, {"\xe2\x82\xac", 0x20AC}, {"\xf0\x9f\x98\x80", 0x1F600}, {"a", 0}};
  for (const Case& c : cases) {
    TerminalInputParser parser;
    std::vector<TerminalInput> out;
    parser.feed(c.bytes, &out);
    ASSERT_EQ(out.size(), 1u) << c.bytes;
    EXPECT_EQ(out[0].text, c.text) << c.bytes;
  }
  // A C1 control typed in UTF-8 is no character.
  TerminalInputParser parser;
  std::vector<TerminalInput> out;
  // The bytes form the complete character U+0085, so nothing is left waiting and the empty result
  // needs no timeout.
  parser.feed("\xc2\x85", &out);
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace tavik
