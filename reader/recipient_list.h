#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavik {

class AliasList;
class Settings;

// The addresses one message is queued for.
using RecipientList = std::vector<std::string>;

// Splits text at blanks and commas and adds each word: with separator 0 as
// itself or its alias expansion; with a separator c other than "." (a
// gateway per newsgroup) with every "." replaced by c, then "@" and
// NewsServer; with "." unchanged, then "@" and NewsServer.
void addRecipients(char separator, RecipientList& list, std::string_view text,
                   AliasList& aliases, const Settings& settings);

// The queue's order: addresses with "@" before those without; by the text
// after "@", then the whole address, each first ignoring case, then
// byte-wise; greatest first. Then an address equal to the one before it,
// ignoring case, is dropped.
void sortRecipients(RecipientList& list);

// The first address that must not be queued, or "" when all may: one that
// begins with "-" (it would be taken for an option by a mail program), holds
// a control character (a line end would add an envelope line), or whose
// host holds "/" or begins with "." or "-".
std::string unsafeRecipient(const RecipientList& list);

}  // namespace tavik
