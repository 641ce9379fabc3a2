#ifndef TAVIK_UI_COMMAND_H_
#define TAVIK_UI_COMMAND_H_

#include <string>

#include "common/protected.h"

namespace tavik {

class Window;

// The action carried by menu entries, buttons, tool buttons, hot keys and
// posted events. The argument is a name: the label of the entry, the name of
// the button, or the name of the window whose loop runs (posted events).
class Command : public Protected {
 public:
  // Does nothing; answers 1.
  virtual int execute(const std::string& argument);
  virtual Command* clone() const;
};

// Calls a plain function with the argument and answers its result.
class FunctionCommand : public Command {
 public:
  using Function = int (*)(const std::string& argument);
  explicit FunctionCommand(Function function) : function_(function) {}
  int execute(const std::string& argument) override;
  Command* clone() const override;

 private:
  Function function_;
};

// Closes a window. Executed with the name of the window whose loop runs:
// when that is the held window's own name (the same text object), the
// command deletes itself and answers -1, which ends that loop; otherwise it
// deletes the held window and itself and answers 1. With no window it
// answers 0. Must be allocated with new.
class CloseWindowCommand : public Command {
 public:
  explicit CloseWindowCommand(Window* window) : window_(window) {}
  int execute(const std::string& argument) override;
  Command* clone() const override;

 private:
  Window* window_;
};

// Runs a command after the validity test ("Invalid object", source command):
// what every caller of a held command uses.
int executeCommand(Command* command, const std::string& argument);

}  // namespace tavik

#endif  // TAVIK_UI_COMMAND_H_
