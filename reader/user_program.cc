#include "reader/user_program.h"

#include <memory>
#include <vector>

#include "common/checked_file.h"
#include "common/trace_frame.h"
#include "platform/child_program.h"
#include "platform/file.h"
#include "reader/article_text.h"
#include "reader/article_window.h"
#include "reader/child_screen.h"
#include "reader/progress_window.h"
#include "reader/reader_app.h"
#include "reader/user_text_file.h"

namespace tavik {
namespace {

// The whole file, or false when it cannot be opened.
bool readWhole(const std::string& path, std::string* text) {
  std::unique_ptr<File> file = File::open(path, "rb");
  if (file == nullptr) return false;
  text->clear();
  char buffer[4096];
  while (std::size_t n = file->read(buffer, sizeof buffer)) text->append(buffer, n);
  return !file->error();
}

}  // namespace

int RunProgramCommand::execute(const std::string&) { return runUserProgram(*commandLine_); }

int runUserProgram(const std::string& commandLine) {
  TAVIK_TRACE("runUserProgram", "tavik");
  ReaderApp* reader = readerApp();
  ArticleWindow* window = reader != nullptr ? reader->articleWindow() : nullptr;
  if (window == nullptr) return 1;

  CheckedFile file;
  if (!openUserText(file, kArticleFile, "w", "Temporary article file")) return 1;
  window->article().quote(*file, ArticleText::kForward, "", true);
  file.close();
  // What was written, to see whether the program changed it (a time stamp
  // of whole seconds misses a quick rewrite).
  std::string written;
  readWhole(kArticleFile, &written);

  ChildScreen guard;
  std::vector<std::string> argv = commandForFile(commandLine, kArticleFile);
  if (!argv.empty()) runSuspended([&argv] { return runProgram(argv); });

  std::string after;
  if (readWhole(kArticleFile, &after) && after != written && after.size() > 10 &&
      reader->articleWindow() == window) {
    ProgressWindow progress;
    if (window->article().reloadFrom(kArticleFile, progress)) {
      window->view().reload();
      window->textChanged();
      for (const std::string& text : window->article().takeAlerts()) alert(text);
    }
  }
  return 1;
}

}  // namespace tavik
