#include "reader/user_program.h"

#include <unistd.h>

#include <memory>
#include <vector>

#include "common/checked_file.h"
#include "common/trace_frame.h"
#include "platform/child_program.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "reader/article_text.h"
#include "reader/article_window.h"
#include "reader/child_screen.h"
#include "reader/progress_window.h"
#include "reader/reader_app.h"
#include "reader/user_text_file.h"
#include "reader/work_files.h"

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

std::string articleFilePath() {
  ReaderApp* reader = readerApp();
  const std::string name = "article-" + std::to_string(::getpid()) + ".tmp";
  return reader != nullptr ? workFilePath(reader->settings(), name) : name;
}

int RunProgramCommand::execute(const std::string&) { return runUserProgram(*commandLine_); }

int runUserProgram(const std::string& commandLine) {
  TAVIK_TRACE("runUserProgram", "tavik");
  ReaderApp* reader = readerApp();
  ArticleWindow* window = reader != nullptr ? reader->articleWindow() : nullptr;
  if (window == nullptr) return 1;

  const std::string articleFile = articleFilePath();
  // A file left by a reader of the same number that was killed is stale.
  int error = 0;
  FileSystem::current().remove(articleFile, &error);
  CheckedFile file;
  if (!openUserText(file, articleFile, "w", "Temporary article file", kNewWorkFile)) return 1;
  window->article().quote(*file, ArticleText::kForward, "", true);
  file.close();
  // What was written, to see whether the program changed it (a time stamp
  // of whole seconds misses a quick rewrite).
  std::string written;
  readWhole(articleFile, &written);

  ChildScreen guard;
  std::vector<std::string> argv = commandForFile(commandLine, articleFile);
  if (!argv.empty()) runSuspended([&argv] { return runProgram(argv); });

  std::string after;
  if (readWhole(articleFile, &after) && after != written && after.size() > 10 &&
      reader->articleWindow() == window) {
    ProgressWindow progress;
    if (window->article().reloadFrom(articleFile, progress)) {
      window->view().reload();
      window->textChanged();
      for (const std::string& text : window->article().takeAlerts()) alert(text);
    }
  }
  FileSystem::current().remove(articleFile, &error);
  return 1;
}

}  // namespace tavik
