/*
 * Builds the rows of a pull-down list: each entry turns its "~" label into a hot letter and an
 * optional shortcut key, draws both, and runs its command when chosen. CheckEntry puts a flag in
 * front of that, toggling it before it hands over to the base class.
 */
#include "ui/menu_entry.h"

#include <cstring>

#include "ui/key_names.h"
#include "ui/label_text.h"
#include "ui/window.h"

namespace tavik {

namespace {

int entryKey(int key, int hot) { return key == kHotLetterKey ? hotKeyCode(hot) : key; }

}  // namespace

MenuEntry::MenuEntry(std::string label_, Command* command, int key_)
    : label(std::move(label_)), command(command), key(0), hot(hotLetter(label)) {
  // Set here and not in the initialiser list: key is declared before hot, so it is initialised
  // while hot is still unset.
  key = entryKey(key_, hot);
}

MenuEntry::MenuEntry(std::string label_, FunctionCommand::Function function, int key_)
    : MenuEntry(std::move(label_), new FunctionCommand(function), key_) {}

MenuEntry::~MenuEntry() { delete command; }

int MenuEntry::choose() {
  if (disabled || command == nullptr) return 0;
  return executeCommand(command, label);
}

int MenuEntry::itemWidth() { return labelWidth(label) + (key != 0 ? 8 : 0); }

void MenuEntry::drawItem(Window* window, const Rectangle& row, const Rectangle& clip,
                         int colourIndex) {
  // Disabled rows use the odd colour index: 4 becomes 5, and 5 stays 5.
  int index = disabled ? (colourIndex | 1) : colourIndex;
  drawLabel(window, label, index, row.left, row.top, clip);
  if (key != 0) {
    const char* name = keyName(key);
    writeClipped(window, name, static_cast<int>(std::strlen(name)), index, row.right - 5, row.top,
                 clip);
  }
}

CheckEntry::CheckEntry(std::string label, int16_t* flag, int key, Command* command)
    : MenuEntry(std::move(label), command, key), flag(flag) {}

int CheckEntry::choose() {
  if (disabled) return 0;
  // The flag changes first, so the command already sees the new value. Without a command the
  // result is 0.
  if (flag != nullptr) *flag = *flag ? 0 : 1;
  return MenuEntry::choose();
}

void CheckEntry::drawItem(Window* window, const Rectangle& row, const Rectangle& clip,
                          int colourIndex) {
  const char mark = (flag != nullptr && *flag) ? '\xfb' : ' ';
  writeClipped(window, &mark, 1, disabled ? (colourIndex | 1) : colourIndex, row.left, row.top,
               clip);
  Rectangle rest = row;
  rest.left = static_cast<int16_t>(row.left + 2);
  // A row of two columns or fewer has room for the mark only.
  if (rest.left > rest.right) return;
  MenuEntry::drawItem(window, rest, clip, colourIndex);
}

}  // namespace tavik
