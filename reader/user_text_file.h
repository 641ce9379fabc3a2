#pragma once

#include <string>
#include <string_view>

#include "common/checked_file.h"

namespace tavik {

// Text the reader writes for the user and his programs (post.tmp,
// article.tmp, a file appended to) ends its lines in LF, the way every
// program of the system writes and reads text; the suite's own stored
// formats keep their CR LF (File's text mode). Such text is read back in
// text mode, which takes CR LF and LF alike.
//
// Opens path for writing with mode ("w", "w+", "a", "a+") without the text
// mode's CR. A file it creates is the user's alone (0600): it holds news or
// mail he saved, or a message he writes. A work file in a directory others
// may write asks for kWorkFile: a symbolic link in the name's place is
// refused; kNewFile also refuses any file already there. A failure shows
// "Error opening <description>\n<path>\nusing mode <mode>" with the mode as
// given, and leaves file closed.
enum UserTextKind { kUserFile = 0, kWorkFile = 1, kNewWorkFile = 3 };
bool openUserText(CheckedFile& file, const std::string& path, std::string_view mode,
                  const char* description, UserTextKind kind = kUserFile);

}  // namespace tavik
