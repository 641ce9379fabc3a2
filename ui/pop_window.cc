/*
 * Runs a pull-down list inside a popup window and keeps the menu title and bar above it in step.
 * Keys, clicks and hot keys select an entry and end in activate, which runs it and decides whether
 * the list stays open. Closing only takes the popup out of the application, so the same window
 * serves again. List and popup point at each other, and detach cuts both links before either is
 * destroyed.
 */
#include "ui/pop_window.h"

#include <cctype>

#include "common/fatal.h"
#include "platform/terminal_keys.h"
#include "ui/application.h"
#include "ui/menu_bar.h"
#include "ui/mouse_source.h"

namespace tavik {

namespace {

// The popup window of a pull-down list. The list owns it, not the other way
// round: destroying the window (the application does that to every window
// still on the stack) leaves the list alive.
class ListPopup : public PopupWindow {
 public:
  ListPopup(PopWindow* list, const ColorSet& colours)
      : PopupWindow(list, kAlignLeft | kAlignTop, colours, "PopWindow"), list_(list) {}
  ~ListPopup() override {
    if (application != nullptr) application->remove(this);
    if (list_ != nullptr) detach();
  }

  // Takes the list out of the children so that the window's destruction does not reach it.
  // Clearing list_ at the end keeps the destructor from detaching a second time.
  void detach() {
    children.remove(list_);
    if (current == list_) current = nullptr;
    list_->container = nullptr;
    list_->setWindow(nullptr);
    list_->popup = nullptr;
    list_ = nullptr;
  }

 private:
  PopWindow* list_;
};

}  // namespace

PopWindow::PopWindow(std::string name, const ColorSet& colours)
    : List(&entries, std::move(name), kFrameSingle) {
  popup = new ListPopup(this, colours);
}

PopWindow::PopWindow(std::initializer_list<MenuEntry*> list, std::string name,
                     const ColorSet& colours)
    : PopWindow(std::move(name), colours) {
  for (MenuEntry* e : list) add(e);
}

PopWindow::~PopWindow() {
  if (popup != nullptr) {
    if (!popup->isValid()) assertFailure("Invalid object", "MENU", __LINE__);
    // A local copy is needed because detach sets popup to null.
    ListPopup* p = static_cast<ListPopup*>(popup);
    if (application != nullptr) application->remove(p);
    p->detach();
    delete p;
  }
  entries.deleteAll();
}

void PopWindow::add(MenuEntry* e) {
  entries.append(e);
  resize();
}

void PopWindow::resize() {
  if (popup == nullptr) return;
  // Setting the popup's size also sizes the list, its only child.
  popup->setWidth(maxWidth());
  popup->setHeight(maxHeight());
}

void PopWindow::popupBelow(VObject* object) {
  if (popup != nullptr) popup->popupBelow(object);
}

void PopWindow::close() {
  if (isOpen()) application->remove(popup);
}

bool PopWindow::isOpen() const {
  return popup != nullptr && application != nullptr && application->holds(popup);
}

void PopWindow::setBarOpen(bool open) {
  if (owner != nullptr && owner->bar != nullptr) owner->bar->setOpen(open);
}

void PopWindow::resetfocus() {
  List::resetfocus();
  if (owner == nullptr) return;
  // Moving to a neighbouring title keeps the bar open: that title opens
  // its own list.
  if (!passing_) setBarOpen(false);
  // The title is drawn focused while the focus is really in the list, so the bit is cleared by
  // hand unless the title itself now holds the focus.
  if (!owner->hasControl(kControlFocus) && owner->hasState(kStateFocused)) {
    owner->state &= ~kStateFocused;
    owner->setcFlag(kControlDirty);
  }
}

int PopWindow::keypress(KeyboardEvent& event) {
  int key = event.key;
  if (key == kKeyEsc) {
    if (owner != nullptr) {
      // The bar's bit must be cleared first: a title that takes the focus while the bar is open
      // opens its list again.
      setBarOpen(false);
      owner->setfocus(1);
    } else {
      close();
    }
    return 1;
  }
  if (key == kKeyLeft || key == kKeyRight) {
    if (owner != nullptr && owner->bar != nullptr) {
      // The bar moves the focus during this call, which can run resetfocus on this list; the flag
      // tells it to leave the bar open.
      passing_ = true;
      owner->bar->keypress(event);
      passing_ = false;
    }
    return 1;
  }
  // Letters match without regard to case: 's' is compared as 'S'. A character that matches no
  // entry is still used up here and does not reach List::keypress.
  if (key >= 32 && key <= 255) {
    int letter = std::toupper(key);
    for (int i = 0; i < count(); ++i) {
      if (entry(i)->hot != 0 && entry(i)->hot == letter) {
        select(i);
        int r = activate();
        return r != 0 ? r : 1;
      }
    }
    return 1;
  }
  if (int r = List::keypress(event)) return r;
  // The bar's own key and the window's hot keys still work while a list is
  // open.
  if (key != 0) return hotkey(event);
  return 0;
}

int PopWindow::hotkey(KeyboardEvent& event) {
  // Entries without a shortcut have key 0, so an event with key 0 would match the first of them.
  if (event.key == 0) return 0;
  for (int i = 0; i < count(); ++i) {
    if (entry(i)->key == event.key) {
      select(i);
      int r = activate();
      return r != 0 ? r : 1;
    }
  }
  return 0;
}

int PopWindow::leftup(MouseEvent& event) {
  // Only a release that ends this list's own capture can choose an entry, and only when the
  // pointer is on the selected row.
  if (capturedObject() != this) return List::leftup(event);
  release(this);
  if (!bounds.contains(Point(event.x, event.y))) return 1;
  int index = itemAtRow(event.y);
  if (index < 0 || index != selected) return 1;
  int r = activate();
  return r != 0 ? r : 1;
}

int PopWindow::rightclick(MouseEvent&) {
  if (owner != nullptr) {
    setBarOpen(false);
    owner->setfocus(1);
  } else {
    close();
  }
  return 1;
}

int PopWindow::help() {
  // Without a help file, a selection or a topic for the label, the list's own help is used.
  if (application != nullptr && application->helpFile != nullptr && selected >= 0 &&
      application->helpFile->showTopic(entry(selected)->label))
    return 1;
  return List::help();
}

int PopWindow::activate() {
  if (selected < 0) return 0;
  int chosen = selected;
  int r = entry(chosen)->choose();
  // A check entry without a command answers 0, so its list stays open and its row is redrawn with
  // the new mark.
  if (r == 0) {
    // The entry may show something new (a check mark).
    select(chosen);
    invalidate(rowOf(chosen));
    return 1;
  }
  close();
  if (owner != nullptr) {
    setBarOpen(false);
    if (owner->hasState(kStateFocused) && !owner->hasControl(kControlFocus)) {
      owner->state &= ~kStateFocused;
      owner->setcFlag(kControlDirty);
    }
    // The title's focus look and the bar's open bit are already cleared, so the menu is closed
    // when the focus goes.
    owner->clearfocus();
  }
  return r;
}

}  // namespace tavik
