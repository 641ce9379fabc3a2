/*
 * Places windows with a single child on the screen and closes popups that lose the focus. popupAt
 * and popupBelow record the wanted size and position before place shrinks or shifts the window.
 * relayout starts again from those records when the screen changes, so a window cut by a small
 * screen can grow back.
 */
#include "ui/popup_window.h"

#include <algorithm>

#include "platform/terminal_keys.h"
#include "ui/application.h"
#include "ui/screen.h"

namespace tavik {

void SingleChildWindow::childChanged(VObject* child, uint16_t bits) {
  // The window's own focus bit is tested before the base class handles the change, so the window
  // is raised only when the focus arrives from outside it.
  if ((bits & kControlFocus) && !(control & kControlFocus) && application != nullptr &&
      application->holds(this) && application->topWindow() != this)
    application->toFront(this);
  Window::childChanged(child, bits);
}

void SingleChildWindow::setWidth(int w) {
  Window::setWidth(w);
  if (VObject* c = child(0)) c->setWidth(w);
}

void SingleChildWindow::setHeight(int h) {
  Window::setHeight(h);
  if (VObject* c = child(0)) c->setHeight(h);
}

void SingleChildWindow::place(int x, int y) {
  if (screen != nullptr) {
    const Rectangle& s = screen->bounds;
    int width = bounds.width();
    int height = bounds.height();
    // Shrinks first and shifts only if the minimum width still does not fit. On a screen from 0 to
    // 79, x = 70, width 20 and minimum 15 leave room for 10, so the width becomes 15 and x becomes
    // 65.
    if (x + width - 1 > s.right) {
      int room = s.right - x + 1;
      width = std::max(room, minWidth());
      if (width > s.width()) width = s.width();
      if (x + width - 1 > s.right) x = s.right - width + 1;
    }
    if (y + height - 1 > s.bottom) {
      int room = s.bottom - y + 1;
      height = std::max(room, minHeight());
      if (height > s.height()) height = s.height();
      if (y + height - 1 > s.bottom) y = s.bottom - height + 1;
    }
    x = std::max<int>(x, s.left);
    y = std::max<int>(y, s.top);
    setWidth(width);
    setHeight(height);
  }
  moveBy(x - bounds.left, y - bounds.top);
}

void SingleChildWindow::popupAt(int x, int y) {
  placed_ = true;
  placedAt_ = Point(x, y);
  anchor_ = nullptr;
  // A window cut by an earlier, smaller screen takes its size again.
  setWidth(std::max<int>(bounds.width(), naturalWidth()));
  setHeight(std::max<int>(bounds.height(), naturalHeight()));
  // Taken before place, which may reduce the size.
  wanted_ = Point(bounds.width(), bounds.height());
  place(x, y);
  if (application != nullptr) application->toFront(this);
}

Point SingleChildWindow::belowOf(VObject* object) const {
  int x = object->bounds.left;
  int y = object->bounds.bottom + 1;
  // An object inside a window has bounds relative to that window, so the window's origin is added;
  // a window's own bounds are already screen positions.
  if (object->window != nullptr && object->window != object) {
    x += object->window->bounds.left;
    y += object->window->bounds.top;
  }
  return Point(x, y);
}

void SingleChildWindow::popupBelow(VObject* object) {
  Point p = belowOf(object);
  popupAt(p.x, p.y);
  // Set after popupAt, which clears the anchor.
  anchor_ = object;
}

void SingleChildWindow::relayout(const Rectangle& s) {
  if (!placed_) {
    Window::relayout(s);
    return;
  }
  // The size asked for when it popped up, or more when its content grew.
  setWidth(std::clamp<int>(std::max<int>(naturalWidth(), wanted_.x), 1, s.width()));
  setHeight(std::clamp<int>(std::max<int>(naturalHeight(), wanted_.y), 1, s.height()));
  // An anchored window follows its object, whose position may have changed with the new layout.
  Point p = anchor_ != nullptr ? belowOf(anchor_) : placedAt_;
  place(p.x, p.y);
  fitInto(s);
  setcFlag(kControlDirty);
}

void PopupWindow::close() {
  if (application != nullptr) application->remove(this);
}

void PopupWindow::resetfocus() {
  SingleChildWindow::resetfocus();
  // The base class handles the loss of focus first, even while the window is held open.
  if (hold == 0) close();
}

int PopupWindow::rightclick(MouseEvent&) {
  close();
  return 1;
}

int PopupWindow::keypress(KeyboardEvent& event) {
  if (event.key == kKeyEsc) {
    close();
    return 1;
  }
  return SingleChildWindow::keypress(event);
}

}  // namespace tavik
