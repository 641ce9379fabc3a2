#pragma once

#include <memory>

#include "platform/file_system.h"

namespace tavik {

// The last close of a file that was renamed over or removed frees all it
// held: its pages on tmpfs, its blocks on a disk, as long as writing a
// good part of it took. A program about to end need not wait for that: the
// newest such files linger open, and as it ends their closing goes to a
// child process that waits for the program's end and then closes them.
// Only the last few linger (kMostLingering): the space of the others comes
// back while the program runs, as a disk nearly full needs.

// Keeps file open until endLingering. False, with file left as it was,
// where the system gives no handle for it (a test's wrapped file).
bool lingerOpen(std::unique_ptr<RawFile>& file);

// Leaves the lingering files to that child; where it cannot start, closes
// them here. For the end of a program, with nothing left to write.
void endLingering();

}  // namespace tavik
