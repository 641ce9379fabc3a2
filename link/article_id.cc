/*
 * Scans an article's header line by line with views into the caller's text and copies only the
 * trimmed result.
 */
#include "link/article_id.h"

#include "common/parse_line.h"

namespace tavik {

std::string articleMessageId(std::string_view article) {
  constexpr std::string_view kKeyword = "Message-ID:";
  std::string_view found;
  while (!article.empty()) {
    std::size_t end = article.find('\n');
    std::string_view line = article.substr(0, end);
    if (line.empty() || line == "\r") break;
    if (startsWithNoCase(line, kKeyword)) found = line.substr(kKeyword.size());
    // Without a line end, end + 1 wraps to 0, nothing would be removed and the loop would never
    // finish.
    if (end == std::string_view::npos) break;
    article.remove_prefix(end + 1);
  }
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!found.empty() && blank(found.front())) found.remove_prefix(1);
  while (!found.empty() && blank(found.back())) found.remove_suffix(1);
  return std::string(found);
}

}  // namespace tavik
