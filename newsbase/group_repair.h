#pragma once

#include "newsbase/active_file.h"

namespace tavik {

// Brings a group's files and its active-file numbers back into step after a
// writer stopped early (a fatal error, a full disk, a kill). Every writer
// calls it for every group before it changes anything:
//
// Only after an interrupted expiry (see the expiry mark below):
// - An expiry interrupted before its replacements began (the new index
//   ".tdx" is still there) is thrown away: ".tdx", ".itx" and ".tmp" are
//   removed and the old files stand. One interrupted between the
//   replacements (".tdx" already renamed) is finished: ".tmp" and ".itx"
//   replace the group file and the SNEWS index.
// - Fewer records than high - low (an expiry whose active file was never
//   written) mean the first articles are gone: low grows to match.
// Always:
// - A partial index record, and a partial last SNEWS index line, are cut off.
// - Records beyond high - low that describe complete articles (an unbatcher
//   run that stopped before rewriting the active file) are taken in: high
//   grows. A record pointing past the end of the group file, and all after
//   it, are cut off.
//
// Returns true when the group's numbers changed.
bool bringGroupIntoStep(BaseGroup& group, bool snewsCompat, bool afterInterruptedExpiry);

// The expiry mark, BaseDir + "expire.run": made (and synced) by tavexpir
// before it changes the news base and removed once its active file is
// written, so a writer that finds it knows an expiry stopped half way.
std::string expiryMarkPath(const std::string& baseDir);
bool expiryMarkPresent(const std::string& baseDir);
bool setExpiryMark(const std::string& baseDir);
void clearExpiryMark(const std::string& baseDir);

}  // namespace tavik
