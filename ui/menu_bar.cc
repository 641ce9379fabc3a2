/*
 * Runs a row of titles that can each own a drop-down list. MenuTitle::activate takes the focus and
 * opens the list, and open tells the bar through setOpen; while the bar is open, a title that gets
 * the focus drops its list at once, so moving along the bar opens the next menu. Keys come in two
 * ways: keypress on the bar matches the plain hot letter, while hotkey matches the full key code
 * and goes on to the list when the title's own key does not match.
 */
#include "ui/menu_bar.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "common/fatal.h"
#include "platform/terminal_keys.h"
#include "ui/key_names.h"
#include "ui/label_text.h"
#include "ui/list_item.h"
#include "ui/mouse_source.h"
#include "ui/window.h"

namespace tavik {

namespace {

int titleKey(int key, int hot) { return key == kHotLetterKey ? hotKeyCode(hot) : key; }

}  // namespace

MenuTitle::MenuTitle(std::string label, int key_, std::initializer_list<MenuEntry*> entries)
    : MenuTitle(std::move(label), new PopWindow(entries), key_) {}

MenuTitle::MenuTitle(std::string label, int key_, const Collection& entries)
    : MenuTitle(std::move(label), new PopWindow(), key_) {
  for (int i = 0; i < entries.count(); ++i) list->add(static_cast<MenuEntry*>(entries.at(i)));
}

// label is copied into the base, not moved, because hotLetter still reads it. key waits for the
// body, where hot is sure to have its value. The width includes one blank column after the text.
MenuTitle::MenuTitle(std::string label, PopWindow* list, int key_)
    : ActiveObject(labelWidth(label) + 1, 1, label), hot(hotLetter(label)), key(0), list(list) {
  key = titleKey(key_, hot);
  state |= kStateShowFocus;
  if (list != nullptr) list->owner = this;
}

MenuTitle::~MenuTitle() {
  if (list != nullptr) {
    if (!list->isValid()) assertFailure("Invalid object", "MENU", __LINE__);
    delete list;
  }
}

int MenuTitle::minWidth() { return labelWidth(name()) + 1; }

void MenuTitle::draw(const Rectangle& r) {
  VObject::draw(r);
  if (!r.intersects(bounds)) return;
  Rectangle clip = r;
  clip.intersect(bounds);
  drawLabel(window, name(), colourIndex(), bounds.left, bounds.top, clip);
}

void MenuTitle::open() {
  if (list == nullptr) return;
  list->popupBelow(this);
  // The list has the focus now; the title still shows it.
  if (!hasState(kStateFocused)) {
    state |= kStateFocused;
    setcFlag(kControlDirty);
  }
  if (bar != nullptr) bar->setOpen(true);
}

int MenuTitle::activate() {
  if (hasState(kStateDisabled)) return 0;
  setfocus(1);
  // setfocus may have opened the list already, hence the test.
  if (list != nullptr && !list->isOpen()) open();
  return 1;
}

int MenuTitle::setfocus(int tab) {
  int r = ActiveObject::setfocus(tab);
  if (r && bar != nullptr && bar->isOpen() && list != nullptr && !list->isOpen()) open();
  return r;
}

int MenuTitle::keypress(KeyboardEvent& event) {
  if (event.key == kKeyEnter || event.key == kKeyCtrlJ) {
    open();
    return 1;
  }
  return ActiveObject::keypress(event);
}

int MenuTitle::hotkey(KeyboardEvent& event) {
  if (key != 0 && event.key == key) {
    activate();
    return 1;
  }
  // The list is asked whether it is open or not.
  return list != nullptr ? list->hotkey(event) : 0;
}

int MenuTitle::leftdown(MouseEvent&) {
  if (hasState(kStateDisabled)) return 1;
  setfocus(1);
  if (list == nullptr) return 1;
  if (!list->isOpen()) open();
  // Dragging into the list selects entries; releasing over one chooses it.
  capture(list, false);
  // Set by hand, because the pointer is still over the title when the list takes the mouse.
  list->state |= kStateMouseInside;
  return 1;
}

// The base starts empty so that addTitle can set each title's bar link; one arrange at the end
// places them all.
MenuBar::MenuBar(int key, std::initializer_list<MenuTitle*> titles)
    : HCluster({}, "MenuBar", kAlignLeft | kAlignTop, 0), key(key) {
  for (MenuTitle* t : titles) addTitle(t);
  arrange(true);
}

MenuBar::MenuBar(int key, const Collection& titles)
    : HCluster({}, "MenuBar", kAlignLeft | kAlignTop, 0), key(key) {
  for (int i = 0; i < titles.count(); ++i) addTitle(static_cast<MenuTitle*>(titles.at(i)));
  arrange(true);
}

MenuBar::~MenuBar() {
  // The titles still exist at this point; without the link, their setfocus and open no longer
  // reach the bar.
  for (int i = 0; i < count(); ++i) title(i)->bar = nullptr;
}

void MenuBar::addTitle(MenuTitle* t) {
  t->bar = this;
  add(t);
}

void MenuBar::setOpen(bool open) {
  if (open)
    state |= kStateSelected;
  else
    state &= ~kStateSelected;
}

void MenuBar::recolour(const ColorSet& colours) {
  for (int i = 0; i < count(); ++i) {
    PopWindow* list = title(i)->list;
    if (list == nullptr || list->popup == nullptr) continue;
    list->popup->colours = colours;
    list->popup->attribute = colours[0];
    list->popup->setcFlag(kControlDirty);
  }
}

int MenuBar::maxWidth() {
  int width = minWidth();
  // The text after the key name takes 9 columns; the tenth is the blank that draw wants between
  // titles and text.
  if (key != 0) width += static_cast<int>(std::strlen(keyName(key))) + 10;
  return width;
}

void MenuBar::draw(const Rectangle& r) {
  HCluster::draw(r);
  if (key == 0 || !r.intersects(bounds)) return;
  Rectangle clip = r;
  clip.intersect(bounds);
  std::string text = std::string(keyName(key)) + " for menu";
  // The right end of the bar, or of the screen when the bar is wider; never
  // over a title (a narrow screen shows the titles alone).
  int right = bounds.right;
  if (window != nullptr) right = std::min(right, window->bounds.width() - 1);
  // With right at 79, "F10 for menu" takes 12 columns and starts at 68; the last title must then
  // end at 66 or before.
  int x = right - static_cast<int>(text.size()) + 1;
  int titlesEnd = count() > 0 ? child(count() - 1)->bounds.right : bounds.left - 1;
  if (x <= titlesEnd + 1) return;
  writeClipped(window, text, colourIndex(), x, bounds.top, clip);
}

int MenuBar::keypress(KeyboardEvent& event) {
  if (event.key == kKeyEsc) {
    if (current != nullptr) current->clearfocus();
    return 1;
  }
  if (event.key >= 32 && event.key <= 255) {
    // hot is upper case, so either case of the key matches; the range test keeps toupper's
    // argument valid.
    int letter = std::toupper(event.key);
    for (int i = 0; i < count(); ++i) {
      if (title(i)->hot != 0 && title(i)->hot == letter) {
        title(i)->activate();
        return 1;
      }
    }
  }
  return HCluster::keypress(event);
}

int MenuBar::hotkey(KeyboardEvent& event) {
  if (key != 0 && event.key == key) {
    setfocus(1);
    return 1;
  }
  return HCluster::hotkey(event);
}

}  // namespace tavik
