#pragma once

#include <string>

namespace tavik {

class Settings;

// Appends the queue text file just written to the log folder of mode
// (MailLog or NewsLog), as one message marked read. Nothing when the
// setting is empty.
void logPosting(const Settings& settings, int mode, const std::string& textFile);

}  // namespace tavik
