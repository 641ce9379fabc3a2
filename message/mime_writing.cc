/*
 * Puts outgoing UTF-8 text into MIME form: header values and comments as encoded words, and a body
 * together with the header lines that describe it. Each path first tests whether encoding is
 * needed: non-ASCII bytes decide for header text, line length for the body. What needs none stays
 * as it is, apart from the escapes in a comment. Quoted-printable goes both ways through one
 * shared routine.
 */
#include "message/mime_writing.h"

#include <gmime/gmime.h>

#include <memory>
#include <vector>

namespace tavik {
namespace {

constexpr std::size_t kMaxLine = 998;

struct GFree {
  void operator()(void* p) const { g_free(p); }
};

void initialiseMime() {
  static const bool initialised = [] {
    g_mime_init();
    return true;
  }();
  (void)initialised;
}

// Counts bytes without the "\n": a line of 998 fits, one of 999 does not. An unterminated last
// line is measured to the end of the text.
bool hasLongLine(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (end - start > kMaxLine) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

bool hasNonAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

std::string encodeHeaderText(std::string_view utf8) {
  if (!hasNonAscii(utf8)) return std::string(utf8);
  initialiseMime();
  const std::string text(utf8);
  std::unique_ptr<char, GFree> encoded(g_mime_utils_header_encode_text(nullptr, text.c_str(), "utf-8"));
  if (!encoded) return text;
  std::string result = encoded.get();
  // A header line of this system is one line: folds are blanks.
  for (std::size_t at = result.find('\n'); at != std::string::npos; at = result.find('\n', at)) result.erase(at, 1);
  return result;
}

std::string encodeComment(std::string_view utf8) {
  if (!hasNonAscii(utf8)) {
    std::string escaped;
    for (char c : utf8) {
      if (c == '(' || c == ')' || c == '\\') escaped += '\\';
      escaped += c;
    }
    return escaped;
  }
  // The whole name as encoded words: inside a comment nothing else may
  // share a word with them, and no parenthesis stays plain.
  std::string words;
  std::string_view rest = utf8;
  // 45 bytes give 60 base64 characters, 72 with the 12 around them, under the 75 that RFC 2047
  // allows a word. A cut steps back to the start of a character: if the byte at index 45 is the
  // second of two, this word takes 44.
  while (!rest.empty()) {
    // At most 45 bytes a word keeps each encoded word short.
    std::size_t take = std::min<std::size_t>(rest.size(), 45);
    while (take < rest.size() && take > 0 && (static_cast<unsigned char>(rest[take]) & 0xC0) == 0x80) --take;
    if (!words.empty()) words += ' ';
    words += "=?UTF-8?B?";
    initialiseMime();
    std::unique_ptr<char, GFree> base64(g_base64_encode(reinterpret_cast<const guchar*>(rest.data()), take));
    words += base64.get();
    words += "?=";
    rest.remove_prefix(take);
  }
  return words;
}

namespace {

std::string quotedPrintable(std::string_view text, bool encode) {
  initialiseMime();
  GMimeEncoding state;
  if (encode) {
    g_mime_encoding_init_encode(&state, GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
  } else {
    g_mime_encoding_init_decode(&state, GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
  }
  // The state must be set up for its direction before the output size is asked for. The flush call
  // takes the whole text at once and also writes out what the coder would hold back for further
  // input.
  std::vector<char> out(g_mime_encoding_outlen(&state, text.size()) + 16);
  const std::size_t length = g_mime_encoding_flush(&state, text.data(), text.size(), out.data());
  return std::string(out.data(), length);
}

}  // namespace

std::string encodeQuotedPrintable(std::string_view text) { return quotedPrintable(text, true); }

std::string decodeQuotedPrintable(std::string_view text) { return quotedPrintable(text, false); }

MimeBody mimeBody(std::string_view utf8Body) {
  MimeBody result;
  result.headerLines = "MIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n";
  if (hasLongLine(utf8Body)) {
    result.headerLines += "Content-Transfer-Encoding: quoted-printable\n";
    result.body = encodeQuotedPrintable(utf8Body);
  } else {
    result.headerLines += "Content-Transfer-Encoding: 8bit\n";
    result.body = std::string(utf8Body);
  }
  return result;
}

}  // namespace tavik
