#pragma once

#include <string>

#include "ui/button.h"

namespace tavik {

class Command;

// A tool-bar button: runs its command when pressed with the mouse, but
// never takes the keyboard focus, so the lists keep it.
class ToolButton : public CommandButton {
 public:
  // Takes the command.
  ToolButton(Command* command, const std::string& caption) : CommandButton(caption, command) {}
  int setfocus(int) override { return 0; }
};

}  // namespace tavik
