#pragma once

#include <string>
#include <string_view>

#include "batch/unbatcher.h"

namespace tavik {

// A batch whose first line is "#! cunbatch", "#! gunbatch", "#! bunbatch" or
// "#! xunbatch" holds a compressed plain batch after that line, as news
// servers send them. The plain batch is uncompressed as a stream into a
// temporary file and filed from there, so memory stays small and filing may
// seek in it.

// True when line (the first line of a batch file) announces a compressed
// batch; the case of the keyword does not matter.
bool isCompressedBatchLine(std::string_view line);

// Uncompresses the data after the first line of the batch at path into the
// new file plainPath. On failure plainPath is removed and *reason tells why.
bool uncompressBatch(const std::string& path, const std::string& plainPath, std::string* reason);

// Files one batch file of NewsDir: a plain one directly, a compressed one
// through a temporary plain file in tempDir. A compressed batch that cannot
// be decoded is reported and kept. modified is the batch file's time of
// last change; *filedSize is set to the size of the batch file (as found in
// NewsDir) that the verdict covers, so a batch that grew since is kept.
Unbatcher::Verdict fileBatch(Unbatcher& unbatcher, const std::string& path, int64_t modified,
                             const std::string& tempDir, int64_t* filedSize);

}  // namespace tavik
