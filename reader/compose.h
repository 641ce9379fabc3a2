#pragma once

#include <string>

#include "reader/recipient_list.h"

namespace tavik {

class ArticleText;
class Settings;

// Runs the editor on the posting file (currentPostFile), asks for the
// header and queues the message for its recipients (then logs it).
// toGroups is the To/Groups proposal; article the one answered or
// forwarded (or null); mode a PostingMode. True once it is queued.
bool postMessage(const std::string& toGroups, ArticleText* article, int mode);

// The recipients of the header fields for mode: To (aliases expanded) or
// the news gateway, then Cc and Bcc; sorted, duplicates dropped.
RecipientList buildRecipients(const Settings& settings, int mode);

// False, after showing why, when the list is empty or holds an address that
// must not be queued.
bool recipientsSafe(const RecipientList& recipients);

// The To field (mail and forward) and the Cc field with their aliases
// expanded, so the message written names the addresses it goes to. Run
// after the recipients were built from the fields as typed.
void expandHeaderAliases(int mode);

}  // namespace tavik
