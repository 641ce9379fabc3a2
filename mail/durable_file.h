#pragma once

#include <string>

namespace tavik {

// Writes text to path through path + ".tmp": synced, renamed over path,
// and the directory synced, so that after a crash path holds the old text
// or the new one, and a later step may rely on the new one.
bool replaceFileDurably(const std::string& path, const std::string& text, std::string* error);

}  // namespace tavik
