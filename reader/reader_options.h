#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "common/ini_item.h"
#include "reader/option_ini_item.h"
#include "reader/user_option.h"

namespace tavik {

// One row of the command table: the settings key (the menu path), the
// default key name ("" for none), the default tool-bar caption and the
// action.
struct CommandSpec {
  const char* key;
  const char* defaultKey;
  const char* caption;
  int (*action)(const std::string&);
};

constexpr int kCommandCount = 45;
extern const CommandSpec kCommandTable[kCommandCount];

// The reader's own settings: the three colour sets, then the 45 command
// bindings in table order with the user-program trigger after
// "Article/ROT13". It must be built before the Settings object that reads
// tavik.ini (its items must be registered to receive their lines) and
// destroyed after it (the Settings write them back).
class ReaderOptions {
 public:
  explicit ReaderOptions(IniItemList* list = nullptr);
  ~ReaderOptions();
  ReaderOptions(const ReaderOptions&) = delete;
  ReaderOptions& operator=(const ReaderOptions&) = delete;

  // Bindings with a caption, in tool-bar order (as the settings left it).
  const ToolBarCommands& toolBarCommands() const { return toolBar_; }
  // The binding of a settings key (exact text), or null.
  OptionIniItem* binding(std::string_view key) const;
  const std::vector<std::unique_ptr<OptionIniItem>>& bindings() const { return bindings_; }
  const UserOptionTrigger& userOptions() const { return *trigger_; }

 private:
  ToolBarCommands toolBar_;  // first: the bindings leave it when destroyed
  ColorSetRefIniItem colorDefault_;
  ColorSetRefIniItem colorAlert_;
  ColorSetRefIniItem colorHelp_;
  std::vector<std::unique_ptr<OptionIniItem>> bindings_;
  std::unique_ptr<UserOptionTrigger> trigger_;
};

}  // namespace tavik
