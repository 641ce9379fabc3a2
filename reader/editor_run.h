#pragma once

#include <string>

namespace tavik {

class Settings;

// Runs the Editor setting on file (its first "%s", else as it stands) with
// the terminal handed to it and taken back and repainted after. True when
// the editor ended with status 0 and left the file non-empty and written:
// an editor quit without writing (same bytes, same time stamp) leaves
// nothing to send.
bool editFile(const Settings& settings, const std::string& file);

}  // namespace tavik
