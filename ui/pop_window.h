#ifndef TAVIK_UI_POP_WINDOW_H_
#define TAVIK_UI_POP_WINDOW_H_

#include <initializer_list>
#include <string>

#include "common/collection.h"
#include "ui/colour_set.h"
#include "ui/list.h"
#include "ui/menu_entry.h"
#include "ui/popup_window.h"

namespace tavik {

class MenuTitle;

// A pull-down list of menu entries, shown in its own popup window named
// "PopWindow". It owns its entries and its popup window; the popup window is
// in the application only while the list is open, and closes when the list
// loses the focus. `owner` is the menu title that opens it, or null (then
// it takes no part in the menu bar's open/close coordination).
class PopWindow : public List {
 public:
  explicit PopWindow(std::string name = "PopWindow", const ColorSet& colours = ColorDefault);
  PopWindow(std::initializer_list<MenuEntry*> entries, std::string name = "PopWindow",
            const ColorSet& colours = ColorDefault);
  ~PopWindow() override;

  // Appends an entry (owned from now on) and resizes list and popup.
  void add(MenuEntry* entry);
  MenuEntry* entry(int index) const { return entries.at(index); }

  // Shows the popup just below an object, with the focus in the list.
  void popupBelow(VObject* object);
  void close();
  bool isOpen() const;

  void resetfocus() override;
  int keypress(KeyboardEvent& event) override;
  int hotkey(KeyboardEvent& event) override;
  int leftup(MouseEvent& event) override;
  int rightclick(MouseEvent& event) override;
  // The topic of the selected entry's label, else the list's name.
  int help() override;
  // Runs the selected entry. An entry answering 0 stays selected and the
  // list stays open; otherwise the list closes and the focus leaves the menu
  // bar. 0 only without a selected entry.
  int activate() override;

  LCollectionOf<MenuEntry> entries;
  PopupWindow* popup = nullptr;
  MenuTitle* owner = nullptr;

 private:
  void resize();
  // The owner title's bar's "open" bit.
  void setBarOpen(bool open);
  bool passing_ = false;
};

}  // namespace tavik

#endif  // TAVIK_UI_POP_WINDOW_H_
