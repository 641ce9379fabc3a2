#include "mail/mail_boundary.h"

namespace tavik {
namespace {

constexpr std::string_view kCtrlA4 = "\x01\x01\x01\x01";

}  // namespace

bool MailBoundary::isBoundary(std::string_view line) const {
  return line.substr(0, kCtrlA4.size()) == kCtrlA4 ||
         (!startOfHeader_.empty() && line.substr(0, startOfHeader_.size()) == startOfHeader_);
}

int32_t MailBoundary::endSeparator(std::string_view text) const {
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
  if (end == 0) return -1;
  std::size_t lineStart = text.rfind('\n', end - 1);
  lineStart = lineStart == std::string_view::npos ? 0 : lineStart + 1;
  if (!isBoundary(text.substr(lineStart, end - lineStart))) return -1;
  return static_cast<int32_t>(lineStart);
}

}  // namespace tavik
