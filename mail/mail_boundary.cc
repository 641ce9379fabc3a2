/*
 * Tests single lines for the marks that separate messages, and finds such a line at the end of a
 * text.
 */
#include "mail/mail_boundary.h"

namespace tavik {

bool isOldSeparator(std::string_view line) {
  if (!line.starts_with(MailBoundary::kCtrlA4)) return false;
  std::string_view rest = line.substr(MailBoundary::kCtrlA4.size());
  return rest.empty() || rest == "\n" || rest == "\r\n" || rest == "\r";
}

bool MailBoundary::isOldBoundary(std::string_view line) const {
  // Every line starts with the empty string, so an empty startOfHeader_ must not be compared.
  return line.starts_with(kCtrlA4) || (!startOfHeader_.empty() && line.starts_with(startOfHeader_));
}

int32_t MailBoundary::endSeparator(std::string_view text) const {
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
  if (end == 0) return -1;
  // For the lines "Hi", an empty one and "From x", each ended by LF, the line end before "From x"
  // is at 3, so lineStart becomes 4.
  std::size_t lineStart = text.rfind('\n', end - 1);
  lineStart = lineStart == std::string_view::npos ? 0 : lineStart + 1;
  const std::string_view line = text.substr(lineStart, end - lineStart);
  if (!isOldSeparator(line) && !isFromLine(line) &&
      (startOfHeader_.empty() || !line.starts_with(startOfHeader_))) {
    return -1;
  }
  return static_cast<int32_t>(lineStart);
}

}  // namespace tavik
