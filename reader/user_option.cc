/*
 * Reads and writes user programs, each a quoted menu text, a quoted command line and a binding
 * value. The trigger turns each settings value into an item of its own, and on saving hands out
 * one item per call to write.
 */
#include "reader/user_option.h"

#include "platform/file.h"
#include "reader/user_program.h"
#include "ui/command.h"

namespace tavik {
namespace {

// A quoted text of at most limit characters at *at (after blanks); false
// when there is none or it is too long.
bool readQuoted(std::string_view text, std::size_t* at, std::size_t limit, std::string* out) {
  while (*at < text.size() && (text[*at] == ' ' || text[*at] == '\t')) ++*at;
  if (*at >= text.size() || text[*at] != '"') return false;
  // For "Edit" "vi %s" the first call takes characters 1 to 4 and leaves *at at 6; the second
  // skips the blank there and starts at 8.
  std::size_t start = *at + 1;
  std::size_t end = text.find('"', start);
  if (end == std::string_view::npos || end - start > limit) return false;
  *out = std::string(text.substr(start, end - start));
  *at = end + 1;
  return true;
}

}  // namespace

// The command is given the address of commandLine_, so the item must stay where it is; programs_
// holds pointers, and its growth does not move the items.
UserOptionIniItem::UserOptionIniItem(std::string key, ToolBarCommands* toolBar, IniItemList* list)
    : OptionIniItem(std::move(key), 0, "", new RunProgramCommand(&commandLine_), toolBar, list) {}

bool UserOptionIniItem::validate(std::string_view text) {
  std::size_t at = 0;
  std::string menu;
  std::string command;
  return readQuoted(text, &at, kMaxMenuText, &menu) &&
         readQuoted(text, &at, kMaxCommandLine, &command);
}

bool UserOptionIniItem::assign(std::string_view text) {
  std::size_t at = 0;
  std::string menu;
  std::string command;
  if (!readQuoted(text, &at, kMaxMenuText, &menu) ||
      !readQuoted(text, &at, kMaxCommandLine, &command))
    return false;
  // Both texts are parsed into locals first, so a bad second one leaves the first unchanged too.
  menuText_ = menu;
  commandLine_ = command;
  return OptionIniItem::assign(text.substr(at));
}

std::string UserOptionIniItem::valueText() const {
  return "\"" + menuText_ + "\" \"" + commandLine_ + "\" " + OptionIniItem::valueText();
}

UserOptionTrigger::UserOptionTrigger(ToolBarCommands* toolBar, IniItemList* list)
    : IniItem(kKey, list), toolBar_(toolBar), list_(list) {}

UserOptionTrigger::~UserOptionTrigger() = default;

bool UserOptionTrigger::assign(std::string_view text) {
  auto program = std::make_unique<UserOptionIniItem>(kKey, toolBar_, list_);
  if (!program->set(text)) return false;
  programs_.push_back(std::move(program));
  return true;
}

bool UserOptionTrigger::write(File& file) {
  setState(kSet);
  for (const std::unique_ptr<UserOptionIniItem>& program : programs_) {
    // The state marks how far saving has come: the first program not yet kSet is written and the
    // loop ends there. Once each is kSet, a further call writes nothing and still returns true.
    if (program->state() == kSet) continue;
    return program->write(file);
  }
  return true;
}

}  // namespace tavik
