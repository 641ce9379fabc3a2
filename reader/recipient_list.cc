/*
 * Two walks over the same word splitting: one collects addresses in a list, the other rebuilds the
 * text with aliases expanded and separators kept.
 */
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
    // With separator '-', "comp.lang.c" becomes "comp-lang-c@" followed by the value of
    // newsServer.
    if (separator != '.') std::replace(word.begin(), word.end(), '.', separator);
    list.push_back(word + "@" + settings.newsServer.value());
  }
}

std::string expandAliasesInText(std::string_view text, AliasList& aliases) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t start = text.find_first_not_of(" ,", at);
    // Moving start to the end lets the append below copy trailing separators before the loop
    // stops.
    if (start == std::string_view::npos) start = text.size();
    out.append(text.substr(at, start - at));
    if (start == text.size()) break;
    std::size_t end = text.find_first_of(" ,", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(start, end - start);
    std::vector<std::string> expanded;
    aliases.expand(word, expanded);
    // A word that expands to itself is copied; an expansion to two addresses a and b gives "a, b",
    // and an empty one drops the word while its separators stay.
    if (expanded.size() == 1 && expanded[0] == word) {
      out.append(word);
    } else {
      for (std::size_t i = 0; i < expanded.size(); ++i) {
        if (i > 0) out.append(", ");
        out.append(expanded[i]);
      }
    }
    at = end;
  }
  return out;
}

}  // namespace tavik
