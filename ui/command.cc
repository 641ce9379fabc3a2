/*
 * Runs the actions that entries and posted events carry, once executeCommand has tested the
 * object. A close command and its window point at each other, so the link is cleared when either
 * goes. A window accepts one such command at a time; later ones are marked spent.
 */
#include "ui/command.h"

#include "common/fatal.h"
#include "ui/window.h"

namespace tavik {

int Command::execute(const std::string&) { return 1; }

Command* Command::clone() const { return new Command; }

int FunctionCommand::execute(const std::string& argument) { return function_(argument); }

Command* FunctionCommand::clone() const { return new FunctionCommand(function_); }

CloseWindowCommand::CloseWindowCommand(Window* window) : window_(window) {
  if (window_ == nullptr) return;
  if (window_->close_ != nullptr) {
    forgetWindow();
    return;
  }
  window_->close_ = this;
}

CloseWindowCommand::~CloseWindowCommand() {
  if (window_ != nullptr && window_->close_ == this) window_->close_ = nullptr;
}

int CloseWindowCommand::execute(const std::string& argument) {
  if (window_ == nullptr) {
    if (spent_) delete this;
    return 0;
  }
  Window* window = window_;
  // Both links are cut before either delete, so the command's destructor does not reach into a
  // window that is gone.
  window->close_ = nullptr;
  window_ = nullptr;
  if (&window->name() == &argument) {
    delete this;
    return -1;
  }
  delete window;
  delete this;
  return 1;
}

Command* CloseWindowCommand::clone() const { return new CloseWindowCommand(window_); }

int executeCommand(Command* command, const std::string& argument) {
  if (!command->isValid()) assertFailure("Invalid object", "command", __LINE__);
  return command->execute(argument);
}

}  // namespace tavik
