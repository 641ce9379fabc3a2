#pragma once

#include "expire/expire_run.h"

namespace tavik {

// Cuts the transport's history file (HistDir "history", one message
// identifier per line, oldest first) so that it starts at run.kaCutId, the
// first message young enough for the "history" limit. Stops with "History
// would be pruned to nothing - history prune abandoned" when no message is
// young enough and "Cannot find message %s in history file" when the
// transport's file does not hold it. A file that already starts there is
// left alone.
void pruneKa9qHistory(ExpireRun& run);

}  // namespace tavik
