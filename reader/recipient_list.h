#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "queue/recipient_order.h"

namespace tavik {

class AliasList;
class Settings;

// Splits text at blanks and commas and adds each word: with separator 0 as
// itself or its alias expansion; with a separator c other than "." (a
// gateway per newsgroup) with every "." replaced by c, then "@" and
// NewsServer; with "." unchanged, then "@" and NewsServer.
void addRecipients(char separator, RecipientList& list, std::string_view text,
                   AliasList& aliases, const Settings& settings);

// text with every word (split as addRecipients splits) that names an alias
// replaced by its expansion, the addresses joined by ", "; other words and
// the separators stay as they are. What a To: or Cc: line shows its
// readers.
std::string expandAliasesInText(std::string_view text, AliasList& aliases);

}  // namespace tavik
