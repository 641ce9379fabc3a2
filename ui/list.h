#ifndef TAVIK_UI_LIST_H_
#define TAVIK_UI_LIST_H_

#include <cstdint>
#include <string>

#include "common/collection.h"
#include "ui/list_item.h"
#include "ui/vobject.h"

namespace tavik {

// Bit 6 of the frame word given to a list makes it a tab stop that shows
// its focus; it is not stored.
constexpr uint16_t kListTabStop = 0x40;

// A column of items inside a frame, one item per row, with a selected item
// and a top item. Row y (bounds.top + 1 .. bounds.bottom - 1) shows item
// top + (y - bounds.top - 1). Derived lists say what choosing (Enter,
// double click) and escaping (Esc, right click) mean.
//
// The list shows `items` without owning them (derived lists may); the
// collection must live as long as the list, and after it changed the owner
// calls `refresh`. Items that are not ListItems show as blank rows.
class List : public ActiveObject {
 public:
  // 3 x 3.
  List(Collection* items, std::string name, uint16_t frame);
  // (width + 2) x (height + 2).
  List(Collection* items, int width, int height, std::string name, uint16_t frame);

  int minWidth() override;
  int maxWidth() override;
  int minHeight() override { return 3; }
  int maxHeight() override;
  void draw(const Rectangle& r) override;
  // With nothing selected, taking the focus selects the top item.
  int setfocus(int tab) override;
  int keypress(KeyboardEvent& event) override;
  int leftdown(MouseEvent& event) override;
  int move(MouseEvent& event) override;
  int leftup(MouseEvent& event) override;
  int leftdoubleclick(MouseEvent& event) override;
  int rightclick(MouseEvent& event) override;
  int mouseLeave(MouseEvent& event) override;
  std::string describe(const char* label = nullptr) override;

  // After the VObject slots. `select` answers 0 for an index outside the
  // items, 1 otherwise; it repaints the old and new rows and scrolls the new
  // one into view.
  virtual int select(int index);
  virtual void unselect();
  // What choosing the selected item does; 0: not used (Enter then acts as
  // Esc).
  virtual int activate() { return 0; }
  // What Esc and a right click do; 0: not used.
  virtual int escape() { return 0; }
  // The item at an index as the list draws it; null for none.
  virtual ListItem* itemAt(int index) const;

  int count() const { return items != nullptr ? items->count() : 0; }
  int visibleRows() const { return bounds.height() - 2; }
  void makeVisible(int index);
  // Top moves by n, kept between the first item and the place where the
  // last item is on the bottom row. Small moves scroll the screen (or
  // repaint where another window covers the list) and repaint only the
  // uncovered rows.
  void scrollUp(int n);
  void scrollDown(int n);
  // After the collection changed: top back to 0 when the items from top no
  // longer fill the rows, the selection dropped when it is past the end;
  // repaints.
  void refresh();

  // Sorts with the collection's own comparison. Sorts do not nest: one
  // started from inside a comparison is assertFailure "sortedCollection ==
  // 0" (LIST).
  static void sort(Collection& collection);
  // Before the first item that compares greater: equal items keep their
  // order of insertion. The index, -1 when there was no room.
  static int insertSorted(Collection& collection, Protected* item);

  uint16_t frame;
  Collection* items;
  int selected = -1;
  int top = 0;

 protected:
  // The whole row of an item (frame columns included), in window cells.
  Rectangle rowOf(int index) const;
  // The item shown at a row of the window, -1 for none.
  int itemAtRow(int y) const;
  // Follows the pointer while the list holds the mouse: selects the item
  // under it, or the one beyond the top or bottom row (then the capture
  // repeats). True when it touched an item.
  bool track(const MouseEvent& event);

 private:
  void scroll(int n);
  bool tracking_ = false;
};

}  // namespace tavik

#endif  // TAVIK_UI_LIST_H_
