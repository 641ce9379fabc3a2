#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "reader/option_ini_item.h"

namespace tavik {

// One user program: a binding with its own menu text (20 characters) and
// command line (80 characters, "%s" standing for the article file). Its
// settings value is "\"menu text\" \"command line\" " and a binding value.
class UserOptionIniItem : public OptionIniItem {
 public:
  static constexpr std::size_t kMaxMenuText = 20;
  static constexpr std::size_t kMaxCommandLine = 80;

  UserOptionIniItem(std::string key, ToolBarCommands* toolBar, IniItemList* list = nullptr);

  // False, nothing changed, when either quoted text is missing or too long.
  bool assign(std::string_view text) override;
  std::string valueText() const override;
  bool validate(std::string_view text) override;

  const std::string& menuText() const { return menuText_; }
  const std::string& commandLine() const { return commandLine_; }

 private:
  std::string menuText_;
  std::string commandLine_;
};

// The settings item "Article/User option": every value read for it makes
// one more user program (kept in file order; a value that does not parse is
// dropped). When the settings are written back, each of its lines is
// replaced by the next user program not yet written, so the lines keep
// their order; lines beyond the programs vanish.
class UserOptionTrigger : public IniItem {
 public:
  static constexpr const char* kKey = "Article/User option";

  UserOptionTrigger(ToolBarCommands* toolBar, IniItemList* list = nullptr);
  ~UserOptionTrigger() override;

  bool assign(std::string_view text) override;
  std::string valueText() const override { return std::string(); }
  bool validate(std::string_view) override { return true; }
  bool write(File& file) override;

  const std::vector<std::unique_ptr<UserOptionIniItem>>& programs() const { return programs_; }

 private:
  ToolBarCommands* toolBar_;
  IniItemList* list_;
  std::vector<std::unique_ptr<UserOptionIniItem>> programs_;
};

}  // namespace tavik
