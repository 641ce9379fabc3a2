// The word wrap dialog and the shell escape.

#include <string>

#include "common/settings.h"
#include "common/trace_frame.h"
#include "platform/child_program.h"
#include "platform/console_pause.h"
#include "platform/terminal_signals.h"
#include "reader/article_text.h"
#include "reader/article_window.h"
#include "reader/child_screen.h"
#include "reader/field_dialog.h"
#include "reader/reader_app.h"
#include "reader/reader_commands.h"
#include "ui/application.h"
#include "ui/edit_field.h"
#include "ui/numeric_field.h"

namespace tavik {
namespace {

constexpr int kShellCommandLength = 64;

// The last command is offered again.
char g_shellCommand[kShellCommandLength + 1] = "";

}  // namespace

int configureWordwrap(const std::string&) {
  TAVIK_TRACE("configureWordwrap", "tavik");
  ReaderApp* reader = readerApp();
  if (reader == nullptr) return 1;
  int16_t column = static_cast<int16_t>(reader->settings().wordWrap.value());
  if (!runFieldDialog(new NumericField(&column, 0, 1000, "Word wrap column (0 for none)"),
                      "Wordwrap setting"))
    return 1;
  reader->settings().wordWrap.set(std::to_string(column));
  // The article is laid out again with the new column.
  if (ArticleWindow* window = reader->articleWindow()) {
    Thread& thread = window->article().thread();
    reader->openArticle(thread, thread.current());
  }
  return 1;
}

int shellEscape(const std::string&) {
  TAVIK_TRACE("shellEscape", "tavik");
  if (application == nullptr) return 1;
  if (!runFieldDialog(new EditField(g_shellCommand, kShellCommandLength, "Command"), "Shell"))
    return 1;
  ChildScreen guard;
  const std::string command = g_shellCommand;
  runSuspended([&command] {
    int status = runShellCommand(command);
    // The output stays readable until a key; an interactive shell was
    // left by the user already.
    // A hangup or SIGTERM meanwhile must not wait for a key nobody presses.
    if (!command.empty()) pressAnyKey(terminalWakeFd(), endSignalPending);
    return status;
  });
  return 1;
}

}  // namespace tavik
