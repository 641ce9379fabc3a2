#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/ini_item.h"

namespace tavik {

class Command;
class MenuEntry;
class OptionIniItem;
class ToolButton;

// The bindings that have a tool-bar caption, in tool-bar order. Not owned.
using ToolBarCommands = std::vector<OptionIniItem*>;

// Key code of a binding value's first word when it names no key: the menu
// entry then takes the Alt key of its hot letter.
constexpr int kAutoKey = -1;
constexpr std::size_t kMaxCaption = 10;

// A binding value taken apart: the key (0: none) and the tool-bar caption.
struct BindingValue {
  int key = 0;
  std::string caption;
};
// Parsing always succeeds: a word that names no key gives kAutoKey, a
// missing or over-long quoted caption an empty one.
BindingValue parseBinding(std::string_view text);
// The key name alone, or the key name, a blank and the quoted caption.
std::string formatBinding(int key, const std::string& caption);

// A command binding kept in tavik.ini as "<menu path> = <key> "<caption>"".
// It owns its command. The menu entry and the tool button it builds on first
// request are handed to the menu and the tool bar, which own and destroy
// them; the binding keeps pointers to them only to build each once, and
// must not use them after the menus and the tool bar are gone.
class OptionIniItem : public IniItem {
 public:
  // Registered in list (the item registry when null) with the default key
  // and caption; a non-empty caption puts it at the end of toolBar. Takes
  // the command.
  OptionIniItem(std::string key, int defaultKey, std::string_view defaultCaption, Command* action,
                ToolBarCommands* toolBar, IniItemList* list = nullptr);
  ~OptionIniItem() override;

  bool assign(std::string_view text) override;
  std::string valueText() const override { return formatBinding(hotKey_, caption_); }
  bool validate(std::string_view) override { return true; }

  Command* action() const { return action_; }
  int hotKey() const { return hotKey_; }
  const std::string& caption() const { return caption_; }

  // The menu entry with text as its label, this binding's key and a copy of
  // its command; built on the first call, the same entry afterwards.
  MenuEntry* menuItem(const std::string& text);
  // The tool button with the caption and a copy of the command; null when
  // the caption is empty or there is no command.
  ToolButton* toolButton();

 private:
  void placeOnToolBar();

  Command* action_;
  int hotKey_;
  std::string caption_;
  ToolBarCommands* toolBar_;
  MenuEntry* menuItem_ = nullptr;
  ToolButton* toolButton_ = nullptr;
};

}  // namespace tavik
