#pragma once

#include <string>
#include <vector>

namespace tavik {

// The addresses one message is queued for.
using RecipientList = std::vector<std::string>;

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
