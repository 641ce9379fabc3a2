#ifndef TAVIK_UI_MENU_ENTRY_H_
#define TAVIK_UI_MENU_ENTRY_H_

#include <cstdint>
#include <string>

#include "common/protected.h"
#include "ui/command.h"
#include "ui/list_item.h"

namespace tavik {

// A key argument of -1 stands for the Alt key of the label's hot letter.
constexpr int kHotLetterKey = -1;

// One entry of a pull-down list: a "~" label, a shortcut key shown at the
// right and accepted as a hot key (0: none), and a command it owns.
class MenuEntry : public Protected, public ListItem {
 public:
  MenuEntry(std::string label, Command* command, int key = 0);
  // Wraps the function in a FunctionCommand.
  MenuEntry(std::string label, FunctionCommand::Function function, int key = 0);
  ~MenuEntry() override;

  // Runs the command with the label as argument and answers its result; 0
  // when disabled or without a command.
  virtual int choose();

  void drawItem(Window* window, const Rectangle& row, const Rectangle& clip,
                int colourIndex) override;
  // The label's width, 8 more with a key.
  int itemWidth() override;

  const std::string label;
  bool disabled = false;
  Command* command;
  int key;
  int hot;
};

// An entry with a check mark: FBh before the label while the flag (owned by
// the program) is non-zero. Choosing inverts the flag, then runs the
// command.
class CheckEntry : public MenuEntry {
 public:
  CheckEntry(std::string label, int16_t* flag, int key = 0, Command* command = nullptr);

  int choose() override;
  void drawItem(Window* window, const Rectangle& row, const Rectangle& clip,
                int colourIndex) override;
  int itemWidth() override { return MenuEntry::itemWidth() + 2; }

  int16_t* flag;
};

}  // namespace tavik

#endif  // TAVIK_UI_MENU_ENTRY_H_
