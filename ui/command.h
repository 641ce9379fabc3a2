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
//
// A window has one close on its way at a time: keys that arrive together
// reach the window before the close the first one posted runs. A close
// made while another lives for the same window, and a close whose window
// was deleted meanwhile, only delete themselves when executed (answering 0).
class CloseWindowCommand : public Command {
 public:
  explicit CloseWindowCommand(Window* window);
  ~CloseWindowCommand() override;
  CloseWindowCommand(const CloseWindowCommand&) = delete;
  CloseWindowCommand& operator=(const CloseWindowCommand&) = delete;
  int execute(const std::string& argument) override;
  Command* clone() const override;

 private:
  friend class Window;
  // The window went away before the command ran.
  void forgetWindow() {
    window_ = nullptr;
    spent_ = true;
  }

  Window* window_;
  bool spent_ = false;
};

// Runs a command after the validity test ("Invalid object", source command):
// what every caller of a held command uses.
int executeCommand(Command* command, const std::string& argument);

}  // namespace tavik

#endif  // TAVIK_UI_COMMAND_H_
