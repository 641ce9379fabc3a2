#pragma once

#include <string>

namespace tavik {

class Settings;
struct ReplyContext;

// The "Article Header" dialog ("Forwarded Article Header" for a forward)
// over the twelve header fields: To: or Groups: first (shown disabled when
// it may not be edited), then Subject to Summary, Distribution and
// Followup-To for news only, Cc and Bcc; "O.K." (the fields are checked:
// To/Groups needs a letter, and a group list no "@"), "F3=Default Values"
// and "Esc=Cancel". Afterwards a bare user name in Reply-To gets its host.
// 1 for O.K., 0 for cancel. Needs the application.
int headerDialog(const Settings& settings, int mode, bool toEditable);

// prepareHeader, then the dialog with To/Groups editable.
int editHeader(const Settings& settings, int mode, const ReplyContext* article,
               const std::string& subject, const std::string& toGroups);

}  // namespace tavik
