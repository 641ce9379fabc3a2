/*
 * Draws a framed column of items and turns keys and mouse events into selecting, scrolling and the
 * activate and escape hooks. What shows depends on selected and top: select marks the old and new
 * rows for repaint, then makeVisible moves top through scroll just far enough. scroll shifts the
 * rows on screen when it can and otherwise marks the whole list dirty. The mouse handlers share
 * track, which notes in tracking_ whether the pointer is on a frame row; leftdown and move pass
 * that on to capture as the wish to repeat.
 */
#include "ui/list.h"

#include <algorithm>
#include <cstdio>

#include "common/fatal.h"
#include "platform/terminal_keys.h"
#include "ui/application.h"
#include "ui/mouse_source.h"
#include "ui/window.h"

namespace tavik {

namespace {

// The collection being sorted; sorts through the list do not nest.
const Collection* sortedCollection = nullptr;

}  // namespace

List::List(Collection* items, std::string name, uint16_t frame_)
    : ActiveObject(3, 3, std::move(name)), frame(frame_ & ~kListTabStop), items(items) {
  if (frame_ & kListTabStop) state |= kStateTabStop | kStateShowFocus;
}

List::List(Collection* items, int width, int height, std::string name, uint16_t frame_)
    : ActiveObject(width + 2, height + 2, std::move(name)),
      frame(frame_ & ~kListTabStop),
      items(items) {
  if (frame_ & kListTabStop) state |= kStateTabStop | kStateShowFocus;
}

ListItem* List::itemAt(int index) const {
  if (items == nullptr) return nullptr;
  // Protected and ListItem are unrelated bases, so it takes a dynamic_cast to cross between them;
  // other items give null.
  return dynamic_cast<ListItem*>(items->at(index));
}

int List::minWidth() {
  // Starting at 1 keeps an empty, untitled list 3 columns wide, frame included.
  int widest = 1;
  for (int i = 0; i < count(); ++i) {
    if (ListItem* item = itemAt(i)) widest = std::max(widest, item->itemWidth());
  }
  if (frame & kFrameTitle) widest = std::max<int>(widest, name().size());
  return widest + 2;
}

int List::maxWidth() {
  int widest = 1;
  for (int i = 0; i < count(); ++i) {
    if (ListItem* item = itemAt(i)) widest = std::max(widest, item->itemMaxWidth());
  }
  if (frame & kFrameTitle) widest = std::max<int>(widest, name().size());
  return std::max(widest + 2, minWidth());
}

int List::maxHeight() { return std::max(count() + 2, minHeight()); }

Rectangle List::rowOf(int index) const {
  // The inverse of itemAtRow: with bounds.top 5 and top 10, item 12 is on row 8. An item scrolled
  // out of view gets a row outside the inner area.
  int y = bounds.top + 1 + index - top;
  return Rectangle(bounds.left, y, bounds.right, y);
}

int List::itemAtRow(int y) const {
  if (y <= bounds.top || y >= bounds.bottom) return -1;
  int index = top + (y - bounds.top - 1);
  return index < count() ? index : -1;
}

void List::draw(const Rectangle& r) {
  if (!r.intersects(bounds)) return;
  if (window == nullptr) assertFailure("window", "VOBJECT", __LINE__);
  Rectangle clip = r;
  clip.intersect(bounds);
  // The background keeps its colour when the focus comes and goes; the
  // frame shows the focus.
  window->fillArea(' ', colourIndex() & ~2, clip);
  uint16_t style = frame;
  // The low five bits of the style are swapped for 2 or 1; the rest stay.
  if (style & kFrameActive) style = (style & ~0x1f) | ((control & kControlActive) ? 2 : 1);
  window->drawFrame(bounds, clip, colourIndex(), style, name());
  if (bounds.width() < 3 || bounds.height() < 3) return;
  for (int y = std::max<int>(clip.top, bounds.top + 1); y <= std::min<int>(clip.bottom, bounds.bottom - 1);
       ++y) {
    int index = itemAtRow(y);
    if (index < 0) continue;
    Rectangle inner(bounds.left + 1, y, bounds.right - 1, y);
    bool isSelected = index == selected;
    if (isSelected) {
      if (inner.intersects(clip)) {
        Rectangle fill = inner;
        fill.intersect(clip);
        window->fillArea(' ', 4, fill);
      }
      // The arrow stands on the left frame column, so it must come after drawFrame and is written
      // only when the clip reaches that column.
      if (clip.left <= bounds.left) {
        const char arrow = '\x1a';
        window->writeText(&arrow, 1, colourIndex() | 4, bounds.left, y);
      }
    }
    ListItem* item = itemAt(index);
    if (item != nullptr && inner.intersects(clip)) {
      Rectangle itemClip = inner;
      itemClip.intersect(clip);
      item->drawItem(window, inner, itemClip, isSelected ? 4 : 0);
    }
  }
}

int List::select(int index) {
  if (index < 0 || index >= count()) return 0;
  if (index == selected) return 1;
  // Before selected and top change, since the old row is computed from both.
  unselect();
  selected = index;
  invalidate(rowOf(index));
  makeVisible(index);
  return 1;
}

void List::unselect() {
  if (selected < 0) return;
  invalidate(rowOf(selected));
  selected = -1;
}

// Moves no further than needed: with top 0 and 10 rows, item 12 scrolls down by 3 and lands on the
// bottom row. A list too small to show rows counts as having one.
void List::makeVisible(int index) {
  int rows = std::max(visibleRows(), 1);
  if (index < top)
    scrollUp(top - index);
  else if (index > top + rows - 1)
    scrollDown(index - (top + rows - 1));
}

void List::scrollUp(int n) { scroll(-n); }
void List::scrollDown(int n) { scroll(n); }

void List::scroll(int n) {
  int rows = std::max(visibleRows(), 1);
  int lastTop = std::max(0, count() - rows);
  int newTop = top + n;
  // top can already be past lastTop, for instance after the list grew taller; scrolling down then
  // stays put instead of jumping back.
  if (n > 0) newTop = std::min(newTop, std::max(lastTop, top));
  if (n < 0) newTop = std::max(newTop, 0);
  int d = newTop - top;
  if (d == 0) return;
  top = newTop;
  if (control & kControlDirty) return;
  int moved = d < 0 ? -d : d;
  Rectangle band(bounds.left, bounds.top + 1, bounds.right, bounds.bottom - 1);
  bool onScreen = window != nullptr && application != nullptr && application->holds(window) &&
                  window->area().encloses(band) && visibleRows() > 0;
  // With 10 rows, a move of 4 is scrolled and a move of 5 repaints everything.
  if (moved * 2 >= visibleRows() || !onScreen) {
    setcFlag(kControlDirty);
    return;
  }
  // Whole rows move, frame columns too, so the selection arrow travels with
  // its item and the rows already marked for repaint stay with their items.
  window->scrollArea(band, d, colourIndex() & ~2);
  scrollDirtyArea(0, -d);
  if (d > 0)
    invalidate(Rectangle(bounds.left, bounds.bottom - d, bounds.right, bounds.bottom - 1));
  else
    invalidate(Rectangle(bounds.left, bounds.top + 1, bounds.right, bounds.top + moved));
}

void List::refresh() {
  if (top > 0 && count() - top < visibleRows()) top = 0;
  if (selected >= count()) unselect();
  setcFlag(kControlDirty);
}

int List::setfocus(int tab) {
  int r = ActiveObject::setfocus(tab);
  // On an empty list select refuses and nothing is selected.
  if (r && selected < 0) select(top);
  return r;
}

int List::keypress(KeyboardEvent& event) {
  int rows = std::max(visibleRows(), 1);
  switch (event.key) {
    case kKeyEnter:
    case kKeyCtrlJ:
      if (selected >= 0) {
        if (int r = activate()) return r;
      }
      [[fallthrough]];
    case kKeyEsc:
      if (int r = escape()) return r;
      return ActiveObject::keypress(event);
    case kKeyHome:
      select(0);
      return 1;
    case kKeyEnd:
      select(count() - 1);
      return 1;
    case kKeyUp:
      if (selected > 0) select(selected - 1);
      return 1;
    case kKeyDown:
      if (selected + 1 < count()) select(selected + 1);
      return 1;
    case kKeyPgUp:
      if (top > 0) {
        // Selecting the old top item scrolls back one row if needed: 10 rows from top 25 go to 15,
        // then to 16 with item 25 on the bottom row, so the two pages share an item.
        int old = top;
        unselect();
        scrollUp(rows);
        select(old);
      }
      return 1;
    case kKeyPgDn:
      if (top + rows < count()) {
        // The mirror case: the old bottom item becomes the top one, unless the end of the list
        // stops the scrolling sooner.
        int old = top + rows - 1;
        unselect();
        scrollDown(rows);
        select(old);
      }
      return 1;
  }
  return ActiveObject::keypress(event);
}

bool List::track(const MouseEvent& event) {
  Point p(event.x, event.y);
  tracking_ = false;
  if (!bounds.contains(p)) return false;
  int index;
  // With top 0 the index is -1 and select refuses it, as it does one past the last item below.
  if (p.y == bounds.top) {
    index = top - 1;
    tracking_ = true;
  } else if (p.y == bounds.bottom) {
    index = top + visibleRows();
    tracking_ = true;
  } else {
    index = itemAtRow(p.y);
  }
  return select(index) != 0;
}

int List::leftdown(MouseEvent& event) {
  if (!bounds.contains(Point(event.x, event.y))) return 0;
  if (track(event)) {
    setfocus(1);
    // Pressed on a frame row: holding the button there keeps scrolling.
    capture(this, tracking_);
  }
  return 1;
}

int List::move(MouseEvent& event) {
  if (capturedObject() != this) return 0;
  if (bounds.contains(Point(event.x, event.y))) {
    track(event);
    capture(this, tracking_);
  } else if (captureRepeats()) {
    // Outside the list the capture is kept, but without repeating.
    capture(this, false);
  }
  return 1;
}

int List::leftup(MouseEvent&) {
  // Answered 0 even when it ends the capture: an answer would cancel the
  // click and double click that the release makes.
  if (capturedObject() == this) release(this);
  return 0;
}

int List::leftdoubleclick(MouseEvent& event) {
  int index = itemAtRow(event.y);
  // Only the selected item counts, so a double click on a blank or frame row chooses nothing.
  if (index < 0 || index != selected || !bounds.contains(Point(event.x, event.y))) return 0;
  int r = activate();
  return r != 0 ? r : 1;
}

int List::rightclick(MouseEvent&) {
  setfocus(1);
  return escape();
}

int List::mouseLeave(MouseEvent&) {
  // A drag that leaves the list drops the selection; plain hovering does not touch it.
  if (capturedObject() == this) unselect();
  return 0;
}

std::string List::describe(const char* label) {
  std::string s = VObject::describe(label != nullptr ? label : "List ");
  char buffer[80];
  std::snprintf(buffer, sizeof buffer, "%d items, top %d, selected = %d\n", count(), top, selected);
  return s + buffer;
}

void List::sort(Collection& collection) {
  if (sortedCollection != nullptr) assertFailure("sortedCollection == 0", "LIST", __LINE__);
  sortedCollection = &collection;
  collection.sort();
  sortedCollection = nullptr;
}

int List::insertSorted(Collection& collection, Protected* item) {
  return collection.insertSorted(item);
}

}  // namespace tavik
