#pragma once

#include <string>

namespace tavik {

class Settings;

// A work file of the reader (the posting file, the article handed to a user
// program, the memory dump): TempDir + name. The current directory,
// TempDir's default, adds nothing, so names are shown as they always were.
std::string workFilePath(const Settings& settings, const std::string& name);

}  // namespace tavik
