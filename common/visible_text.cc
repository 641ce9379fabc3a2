/*
 * Copies text byte by byte or sequence by sequence, replacing control characters with visible hex
 * escapes. Both public functions run the same loop and differ only in whether line ends survive.
 * Well-formed UTF-8 is recognised first, because a byte in 0x80..0x9F is harmless inside a letter
 * but a control on its own.
 */
#include "common/visible_text.h"

namespace tavik {
namespace {

void appendEscaped(std::string& out, unsigned char byte) {
  static const char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at text[at] (2 to 4), or 0.
std::size_t utf8Length(std::string_view text, std::size_t at) {
  unsigned char lead = static_cast<unsigned char>(text[at]);
  // Leads above 0xF4 also come out as 3 here; the next test rejects them, and checks that the
  // sequence fits before its later bytes are read.
  std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (!isContinuation(static_cast<unsigned char>(text[at + i]))) return 0;
  }
  unsigned char second = static_cast<unsigned char>(text[at + 1]);
  // Overlong forms and surrogates are not letters either.
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
    return 0;
  }
  return length;
}

std::string escape(std::string_view text, bool keepLineEnds) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    unsigned char byte = static_cast<unsigned char>(text[at]);
    // A carriage return counts only with a line feed right after it; a lone one is escaped as
    // "\x0d" even when line ends are kept.
    bool lineEnd = byte == '\n' || (byte == '\r' && at + 1 < text.size() && text[at + 1] == '\n');
    if (byte == '\t' || (keepLineEnds && lineEnd)) {
      out += static_cast<char>(byte);
      ++at;
    } else if (byte < 0x20 || byte == 0x7F) {
      appendEscaped(out, byte);
      ++at;
    } else if (byte < 0x80) {
      out += static_cast<char>(byte);
      ++at;
    } else if (std::size_t length = utf8Length(text, at); length != 0) {
      bool c1 = byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
      for (std::size_t i = 0; i < length; ++i) {
        if (c1) {
          appendEscaped(out, static_cast<unsigned char>(text[at + i]));
        } else {
          out += text[at + i];
        }
      }
      at += length;
    } else {
      // Just one byte is consumed, so the rest is examined afresh: in E2 9B 'x' the E2 passes, 9B
      // becomes "\x9b" and x follows.
      if (byte < 0xA0) {
        appendEscaped(out, byte);
      } else {
        out += static_cast<char>(byte);
      }
      ++at;
    }
  }
  return out;
}

}  // namespace

std::string visibleText(std::string_view text) { return escape(text, false); }

std::string visibleLines(std::string_view text) { return escape(text, true); }

}  // namespace tavik
