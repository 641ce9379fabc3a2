#pragma once

#include <string>

namespace tavik {

class Settings;
struct ReplyContext;

// The "Article Header" dialog ("Forwarded Article Header" for a forward)
// over the twelve header fields: To: or Groups: first (shown disabled when
// it may not be edited), then Subject to Summary, Distribution and
// Followup-To for news only, Cc and Bcc; "O.K.", "F3=Default Values" and
// "Esc=Cancel". O.K. refuses, naming the fault and leaving the focus on the
// field: an editable To/Groups without a letter ("To: needs an address",
// "Groups: needs a group name"), a group list holding an address ("Groups:
// %s is a mail address") and news without a subject ("An article needs a
// subject"). Values longer than a field's limit (read back from the queue)
// stay whole; the limit is for typing. Afterwards a bare user name in
// Reply-To gets its host.
// 1 for O.K., 0 for cancel. Needs the application.
int headerDialog(const Settings& settings, int mode, bool toEditable);

// prepareHeader, then the dialog with To/Groups editable.
int editHeader(const Settings& settings, int mode, const ReplyContext* article,
               const std::string& subject, const std::string& toGroups);

}  // namespace tavik
