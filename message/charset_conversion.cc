#include "message/charset_conversion.h"

#include <errno.h>
#include <iconv.h>

#include <cctype>

#include "common/unicode_text.h"

namespace tavik {
namespace {

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

bool isUtf8Name(std::string_view charset) { return sameName(charset, "utf-8") || sameName(charset, "utf8"); }

// Labels that say nothing about 8-bit bytes: the text is read as if it had
// no label.
bool saysNothing(std::string_view charset) {
  return charset.empty() || sameName(charset, "us-ascii") || sameName(charset, "ascii") ||
         sameName(charset, "unknown-8bit") || sameName(charset, "x-unknown");
}

void appendLatin1(std::string_view text, std::string* out) {
  for (char c : text) appendUtf8(static_cast<unsigned char>(c), out);
}

}  // namespace

bool convertToUtf8(std::string_view text, std::string_view charset, std::string* out) {
  if (isUtf8Name(charset)) {
    out->append(repairUtf8(text));
    return true;
  }
  const std::string name(charset);
  iconv_t converter = iconv_open("UTF-8", name.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  std::string converted;
  converted.reserve(text.size() * 2);
  char buffer[4096];
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  while (inLeft > 0) {
    char* to = buffer;
    std::size_t toLeft = sizeof buffer;
    const std::size_t done = iconv(converter, &in, &inLeft, &to, &toLeft);
    const int error = errno;
    converted.append(buffer, static_cast<std::size_t>(to - buffer));
    if (done != static_cast<std::size_t>(-1)) continue;
    if (error == E2BIG) continue;
    // EILSEQ, or EINVAL for a sequence cut at the end: one byte becomes a
    // replacement character and the conversion goes on after it.
    appendUtf8(kReplacementChar, &converted);
    ++in;
    --inLeft;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(converter);
  out->append(converted);
  return true;
}

std::string repairUtf8(std::string_view text) {
  if (isValidUtf8(text)) return std::string(text);
  std::string repaired;
  repaired.reserve(text.size() + 16);
  for (std::size_t at = 0, bytes = 0; at < text.size(); at += bytes) {
    const char32_t c = decodeUtf8(text, at, &bytes);
    if (c == kReplacementChar) {
      appendUtf8(c, &repaired);
    } else {
      repaired.append(text.substr(at, bytes));
    }
  }
  return repaired;
}

std::string unlabelledToUtf8(std::string_view text, std::string_view fallbackCharset) {
  if (isValidUtf8(text)) return std::string(text);
  std::string out;
  if (!saysNothing(fallbackCharset) && !isUtf8Name(fallbackCharset) &&
      convertToUtf8(text, fallbackCharset, &out)) {
    return out;
  }
  out.clear();
  appendLatin1(text, &out);
  return out;
}

std::string labelledToUtf8(std::string_view text, std::string_view charset, std::string_view fallbackCharset) {
  // Text labelled UTF-8 that is not is most often Latin-1 sent by a
  // misconfigured program: it is read as unlabelled.
  if (saysNothing(charset) || isUtf8Name(charset)) return unlabelledToUtf8(text, fallbackCharset);
  std::string out;
  if (convertToUtf8(text, charset, &out)) return out;
  return unlabelledToUtf8(text, fallbackCharset);
}

}  // namespace tavik
