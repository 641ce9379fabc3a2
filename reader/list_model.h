#pragma once

#include <string>
#include <string_view>

namespace tavik {

// What a list window needs from the model it shows: the rows, their text and
// widths, and the selected row. The window keeps its own top row and
// scrolling; it tells the model about selection changes through select and
// unselect, and the model's own moves (next thread with unread articles ...)
// change the selection here for the window to follow.
class ListModel {
 public:
  virtual ~ListModel();

  virtual int itemCount() const = 0;
  // The row's text as it is drawn from the row's first column.
  virtual std::string itemText(int index) const = 0;
  // Width the row asks for (the list's minimum width) ...
  virtual int itemWidth(int index) const = 0;
  // ... and at most (the list's maximum width).
  virtual int itemMaxWidth(int index) const { return itemWidth(index); }
  // Drawn in the disabled colour variant (colour index with bit 0 set).
  virtual bool itemDisabled(int) const { return false; }

  // -1 when nothing is selected.
  int selected() const { return selected_; }
  // False for an index outside 0 .. itemCount()-1, which leaves the
  // selection as it was.
  bool select(int index);
  void unselect() { selected_ = -1; }

 private:
  int selected_ = -1;
};

// The line of a group or a thread: "%4d %4d %.70s", where a count of 0 is
// shown as blanks.
std::string formatListLine(int first, int second, std::string_view text);

}  // namespace tavik
