#ifndef TAVIK_UI_MENU_BAR_H_
#define TAVIK_UI_MENU_BAR_H_

#include <initializer_list>
#include <string>

#include "common/collection.h"
#include "ui/cluster.h"
#include "ui/colour_set.h"
#include "ui/menu_entry.h"
#include "ui/pop_window.h"
#include "ui/vobject.h"

namespace tavik {

class MenuBar;

// One title of a menu bar: a "~" label (width + 1, one row) that opens its
// pull-down list below itself. Its key (by default the Alt key of the hot
// letter, kHotLetterKey) opens it from anywhere in the window; keys it does
// not use are offered to its list's entries. It owns its list.
class MenuTitle : public ActiveObject {
 public:
  MenuTitle(std::string label, int key, std::initializer_list<MenuEntry*> entries);
  // Takes the entries of the collection (owned by the list from now on).
  MenuTitle(std::string label, int key, const Collection& entries);
  MenuTitle(std::string label, PopWindow* list, int key = kHotLetterKey);
  ~MenuTitle() override;

  // Pops the list up below the title, shows the title focused and sets the
  // bar's "open" bit.
  void open();
  // What its letter or key does: nothing (0) when disabled; else the title
  // takes the focus and its list opens.
  int activate();

  int minWidth() override;
  void draw(const Rectangle& r) override;
  // When the bar is open, taking the focus opens the list.
  int setfocus(int tab) override;
  int keypress(KeyboardEvent& event) override;
  int hotkey(KeyboardEvent& event) override;
  int leftdown(MouseEvent& event) override;

  const std::string& label() const { return name(); }
  int hot;
  int key;
  PopWindow* list;
  MenuBar* bar = nullptr;
};

// A row of menu titles (an HCluster named "MenuBar", Left + Top), usually a
// panel's header. Its key (F10, say; 0 for none) moves the focus into it
// and is shown as "%s for menu" at its right end. State bit 4 is the "open"
// bit: while set, moving to another title opens that title's list.
class MenuBar : public HCluster {
 public:
  MenuBar(int key, std::initializer_list<MenuTitle*> titles);
  // The titles of the collection, owned by the bar from now on.
  MenuBar(int key, const Collection& titles);
  // The titles go with the group's children; they must not reach back into
  // a bar that is half destroyed.
  ~MenuBar() override;

  bool isOpen() const { return hasState(kStateSelected); }
  void setOpen(bool open);
  MenuTitle* title(int index) const { return static_cast<MenuTitle*>(child(index)); }
  // Copies a colour set into every title's popup window.
  void recolour(const ColorSet& colours);

  int maxWidth() override;
  void draw(const Rectangle& r) override;
  int keypress(KeyboardEvent& event) override;
  int hotkey(KeyboardEvent& event) override;

  int key;

 private:
  void addTitle(MenuTitle* title);
};

}  // namespace tavik

#endif  // TAVIK_UI_MENU_BAR_H_
