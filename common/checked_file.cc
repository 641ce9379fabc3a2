/*
 * Opens files with one replaceable reaction to failure: CheckedFile::open builds the message with
 * openFailureText and passes it to the reporter, which starts as a call to fatal. The reporter is
 * a single global, so replacing it affects every CheckedFile at once.
 */
#include "common/checked_file.h"

#include "common/fatal.h"

namespace tavik {
namespace {

void fatalReporter(const std::string& text) { fatal(text); }

OpenFailureReporter reporter = fatalReporter;

}  // namespace

OpenFailureReporter setOpenFailureReporter(OpenFailureReporter replacement) {
  OpenFailureReporter previous = reporter;
  reporter = replacement ? replacement : fatalReporter;
  return previous;
}

std::string openFailureText(std::string_view description, std::string_view path,
                            std::string_view mode) {
  std::string text = "Error opening ";
  text.append(description);
  text.append("\n");
  text.append(path);
  text.append("\nusing mode ");
  text.append(mode);
  return text;
}

bool CheckedFile::open(const std::string& path, std::string_view mode, const char* description) {
  // The old file is closed first, so a failed open leaves none held.
  close();
  file_ = File::open(path, mode);
  if (!file_ && description != nullptr) reporter(openFailureText(description, path, mode));
  return file_ != nullptr;
}

}  // namespace tavik
