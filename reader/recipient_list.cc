#include "reader/recipient_list.h"

#include <algorithm>

#include "common/settings.h"
#include "common/trace_frame.h"
#include "reader/alias_list.h"

namespace tavik {
void addRecipients(char separator, RecipientList& list, std::string_view text,
                   AliasList& aliases, const Settings& settings) {
  TAVIK_TRACE("addRecipients", "tavpost");
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t start = text.find_first_not_of(" ,", at);
    if (start == std::string_view::npos) break;
    std::size_t end = text.find_first_of(" ,", start);
    if (end == std::string_view::npos) end = text.size();
    std::string word(text.substr(start, end - start));
    at = end;
    if (separator == 0) {
      aliases.expand(word, list);
      continue;
    }
    if (separator != '.') std::replace(word.begin(), word.end(), '.', separator);
    list.push_back(word + "@" + settings.newsServer.value());
  }
}

}  // namespace tavik
