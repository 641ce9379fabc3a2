#include "ui/command.h"

#include "common/fatal.h"
#include "ui/window.h"

namespace tavik {

int Command::execute(const std::string&) { return 1; }

Command* Command::clone() const { return new Command; }

int FunctionCommand::execute(const std::string& argument) { return function_(argument); }

Command* FunctionCommand::clone() const { return new FunctionCommand(function_); }

int CloseWindowCommand::execute(const std::string& argument) {
  if (window_ == nullptr) return 0;
  if (&window_->name() == &argument) {
    delete this;
    return -1;
  }
  delete window_;
  delete this;
  return 1;
}

Command* CloseWindowCommand::clone() const { return new CloseWindowCommand(window_); }

int executeCommand(Command* command, const std::string& argument) {
  if (!command->isValid()) assertFailure("Invalid object", "command", __LINE__);
  return command->execute(argument);
}

}  // namespace tavik
