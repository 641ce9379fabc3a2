/*
 * Parses a key word and a quoted caption out of a setting text and builds from them, on request,
 * one menu entry and one tool button. assign replaces both values and files the item anew in the
 * shared tool-bar list; an entry or button built earlier keeps what it was given.
 */
#include "reader/option_ini_item.h"

#include <algorithm>
#include <cstdio>

#include "reader/tool_button.h"
#include "ui/command.h"
#include "ui/key_names.h"
#include "ui/menu_entry.h"

namespace tavik {
namespace {

constexpr std::size_t kMaxKeyWord = 10;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

void skipBlanks(std::string_view text, std::size_t* at) {
  while (*at < text.size() && isBlank(text[*at])) ++*at;
}

}  // namespace

BindingValue parseBinding(std::string_view text) {
  BindingValue value;
  std::size_t at = 0;
  skipBlanks(text, &at);
  if (at < text.size() && text[at] != '"') {
    std::size_t start = at;
    while (at < text.size() && !isBlank(text[at]) && at - start < kMaxKeyWord) ++at;
    std::string word(text.substr(start, at - start));
    // A longer word is no key name; its rest must not be taken for a caption.
    while (at < text.size() && !isBlank(text[at])) ++at;
    // Reached only when a word was there, so a text with just a quoted caption leaves the key at
    // 0, no key.
    value.key = keyFromName(word.c_str());
  }
  skipBlanks(text, &at);
  if (at < text.size() && text[at] == '"') {
    std::size_t start = at + 1;
    std::size_t end = text.find('"', start);
    // A caption of 11 characters or more is dropped whole, whereas the constructor cuts an
    // over-long default to 10.
    if (end != std::string_view::npos && end - start <= kMaxCaption)
      value.caption = std::string(text.substr(start, end - start));
  }
  return value;
}

std::string formatBinding(int key, const std::string& caption) {
  std::string name = key == 0 ? std::string() : std::string(keyName(key));
  if (caption.empty()) return name;
  return name + " \"" + caption + "\"";
}

OptionIniItem::OptionIniItem(std::string key, int defaultKey, std::string_view defaultCaption,
                             Command* action, ToolBarCommands* toolBar, IniItemList* list)
    : IniItem(std::move(key), list),
      action_(action),
      hotKey_(defaultKey),
      caption_(defaultCaption.substr(0, kMaxCaption)),
      toolBar_(toolBar) {
  placeOnToolBar();
}

OptionIniItem::~OptionIniItem() {
  // The list holds plain pointers, so the item must leave it before it is destroyed.
  if (toolBar_ != nullptr) std::erase(*toolBar_, this);
  delete action_;
}

void OptionIniItem::placeOnToolBar() {
  if (toolBar_ == nullptr) return;
  // Erasing first prevents a double entry. It also means that assigning a caption moves the item
  // to the end of the bar.
  std::erase(*toolBar_, this);
  if (!caption_.empty()) toolBar_->push_back(this);
}

bool OptionIniItem::assign(std::string_view text) {
  BindingValue value = parseBinding(text);
  caption_ = value.caption;
  placeOnToolBar();
  hotKey_ = value.key;
  return true;
}

MenuEntry* OptionIniItem::menuItem(const std::string& text) {
  if (menuItem_ == nullptr) {
    // The entry gets its own copy because the destructor deletes action_.
    Command* command = action_ != nullptr ? action_->clone() : nullptr;
    menuItem_ = new MenuEntry(text, command, hotKey_ == kAutoKey ? kHotLetterKey : hotKey_);
  }
  return menuItem_;
}

ToolButton* OptionIniItem::toolButton() {
  if (toolButton_ != nullptr) return toolButton_;
  if (caption_.empty() || action_ == nullptr) return nullptr;
  toolButton_ = new ToolButton(action_->clone(), caption_);
  return toolButton_;
}

}  // namespace tavik
