/*
 * Turns the caller's mode and kind into an open mode: mode "w" with kNewWorkFile, which includes
 * kWorkFile's bit, becomes "wbplx"; failures raise an alert.
 */
#include "reader/user_text_file.h"

#include "reader/reader_app.h"

namespace tavik {

bool openUserText(CheckedFile& file, const std::string& path, std::string_view mode,
                  const char* description, UserTextKind kind) {
  std::string binary(mode);
  binary += "bp";
  if (kind & kWorkFile) binary += 'l';
  if (kind == kNewWorkFile) binary += 'x';
  if (file.open(path, binary)) return true;
  alert(openFailureText(description, path, mode));
  return false;
}

}  // namespace tavik
