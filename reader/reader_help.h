#pragma once

#include <string>

namespace tavik {

// Opens "tavik.HLP" for the running application: in the current directory,
// beside the program, along PATH, and then in the installation's
// share/tavik beside the program's bin directory. Help stays unavailable
// when none is found.
bool openReaderHelp(const std::string& programPath);

}  // namespace tavik
