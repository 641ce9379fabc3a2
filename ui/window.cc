/*
 * Draws a window and its content on a screen shared with other windows, and keeps its place and
 * size as the screen changes. Window bounds are absolute cells while children use cells relative
 * to the window, so output passes through childArea and is then cut by visiblePieces to what the
 * windows in front leave free. Moves and size changes are recorded as the wanted rectangle unless
 * fitting_ is set, which lets relayout return to that place after a temporary fit. Closing is
 * posted as a command rather than done on the spot.
 */
#include "ui/window.h"

#include <algorithm>
#include <cstring>

#include "common/fatal.h"
#include "common/unicode_text.h"
#include "platform/terminal_keys.h"
#include "ui/application.h"
#include "ui/command.h"
#include "ui/event.h"
#include "ui/screen.h"

namespace tavik {

namespace {

// Columns follow the order drawFrame reads: top left, top, top right, left, right, bottom left,
// bottom, bottom right.
const uint8_t kFrameSets[4][8] = {
    {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '},
    {0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9},
    {0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC},
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB},
};

// The parts of r outside w: rows above and below at full width, cells left
// and right in the rows w covers.
void cutAway(const Rectangle& r, const Rectangle& w, std::vector<Rectangle>* out) {
  // The pieces never overlap. Cutting columns and rows 3 to 5 out of a square of 0 to 9 gives rows
  // 0 to 2 and 6 to 9 at full width, then columns 0 to 2 and 6 to 9 in rows 3 to 5. A fully
  // covered r adds nothing.
  if (!r.intersects(w)) {
    out->push_back(r);
    return;
  }
  if (w.encloses(r)) return;
  int top = r.top;
  int bottom = r.bottom;
  if (w.top > r.top) {
    out->push_back(Rectangle(r.left, r.top, r.right, w.top - 1));
    top = w.top;
  }
  if (w.bottom < r.bottom) {
    out->push_back(Rectangle(r.left, w.bottom + 1, r.right, r.bottom));
    bottom = w.bottom;
  }
  if (w.left > r.left) out->push_back(Rectangle(r.left, top, w.left - 1, bottom));
  if (w.right < r.right) out->push_back(Rectangle(w.right + 1, top, r.right, bottom));
}

}  // namespace

// Only the two lowest bits of style choose the set, so the index stays within the four rows.
const uint8_t* frameCharacters(uint16_t style) { return kFrameSets[(style & 0x0f) & 3]; }

Window::Window(std::string name, const ColorSet& set)
    : Group(std::move(name)), attribute(set[0]), colours(set) {}

Window::Window(VObject* content, uint16_t alignment, const ColorSet& set, std::string name)
    : Group(std::move(name)), attribute(set[0]), colours(set) {
  // The window takes the content's largest size, is fitted to the screen and then aligned, because
  // align needs the final size. Only afterwards is the content moved to the window's origin and
  // given the size that was left.
  bounds = Rectangle(std::max(content->maxWidth(), 1), std::max(content->maxHeight(), 1));
  if (screen != nullptr) {
    fitInto(screen->bounds);
    align(alignment, screen->bounds);
  }
  content->moveBy(-content->bounds.left, -content->bounds.top);
  content->setWidth(bounds.width());
  content->setHeight(bounds.height());
  add(content);
  arrange();
  cursor = origin();
  placeByAlignment(alignment, content, 0);
}

Window::Window(int left, int top, int right, int bottom, VObject* content, const ColorSet& set,
               std::string name)
    : Group(left, top, right, bottom, std::move(name)), attribute(set[0]), colours(set) {
  // The bounds were set by the base constructor, without passing through moveBy or setWidth, so
  // the wanted rectangle has to be recorded by hand.
  wanted_ = bounds;
  hasWanted_ = true;
  cursor = origin();
  if (content != nullptr) {
    add(content);
    arrange();
  }
}

Window::~Window() {
  // A close still queued for the window must not reach it any more.
  if (close_ != nullptr) close_->forgetWindow();
  if (application != nullptr) application->remove(this);
  // The children's window pointers must be null before the base destructors run; a child destroyed
  // later would otherwise reach into Window members that no longer exist. Clearing defaultObject
  // first spares setWindow from doing so.
  defaultObject = nullptr;
  for (int i = 0; i < children.count(); ++i) children.at(i)->setWindow(nullptr);
}

// Turns window cells into screen cells: with the window at column 10, row 5, the cell 2, 1 becomes
// 12, 6.
Rectangle Window::childArea(const Rectangle& r) const {
  Rectangle a = r;
  a.moveBy(bounds.left, bounds.top);
  return a;
}

// Takes r in screen cells. The application's list runs from front to back, so each window met
// before this one is cut out of the remaining pieces.
void Window::visiblePieces(const Rectangle& r, std::vector<Rectangle>* pieces) const {
  pieces->clear();
  if (!r.intersects(bounds)) return;
  Rectangle start = r;
  start.intersect(bounds);
  pieces->push_back(start);
  if (application == nullptr) return;
  std::vector<Rectangle> next;
  for (int i = 0;; ++i) {
    Window* w = application->windows.at(i);
    // While an application exists, this window must be in its list; meeting a null entry first is
    // a fatal error.
    if (w == nullptr) assertFailure("w", "WINDOW", __LINE__);
    if (w == this) return;
    next.clear();
    for (const Rectangle& piece : *pieces) cutAway(piece, w->bounds, &next);
    pieces->swap(next);
    if (pieces->empty()) return;
  }
}

void Window::fillArea(uint8_t character, int colourIndex, const Rectangle& r) {
  setAttribute(colourIndex);
  if (screen == nullptr) return;
  Rectangle a = childArea(r);
  std::vector<Rectangle> pieces;
  visiblePieces(a, &pieces);
  for (const Rectangle& piece : pieces) screen->fill(piece, attribute, character);
}

void Window::writeText(const char* text, int length, int colourIndex, int x, int y, const Rectangle* clip) {
  setAttribute(colourIndex);
  if (length < 0) length = static_cast<int>(std::strlen(text));
  // The colour has already been set by now, so even an empty text or a missing screen leaves the
  // attribute changed.
  if (length == 0 || screen == nullptr) return;
  // Columns are cells, not bytes.
  const int cells = std::max(textCells(std::string_view(text, static_cast<std::size_t>(length))), 1);
  Rectangle row(x, y, x + cells - 1, y);
  Rectangle own = area();
  if (clip != nullptr) {
    if (!own.intersects(*clip)) return;
    own.intersect(*clip);
  }
  if (!row.intersects(own)) return;
  row.intersect(own);
  Rectangle a = childArea(row);
  // This is where the whole text starts, even if its beginning is clipped. Each piece passes its
  // own left and right limits, so the characters keep their columns: text starting at 3 and
  // clipped from 5 begins with its third cell.
  int startColumn = bounds.left + x;
  std::vector<Rectangle> pieces;
  visiblePieces(a, &pieces);
  for (const Rectangle& piece : pieces)
    screen->putTextClipped(text, length, attribute, startColumn, piece.top, piece.left, piece.right);
}

void Window::scrollArea(const Rectangle& r, int lines, int colourIndex) {
  Rectangle a = childArea(r);
  if (!bounds.encloses(a)) assertFailure("!\"Rectangle not inside window!\"", "WINDOW", __LINE__);
  // Scrolling moves cells already on the screen, which would drag along those of a window in
  // front. If one overlaps the area, the area is repainted instead; it is already in the absolute
  // cells that a window's invalidate expects.
  if (application != nullptr) {
    for (int i = 0; i < application->windows.count(); ++i) {
      Window* w = application->windows.at(i);
      if (w == this) break;
      if (w->bounds.intersects(a)) {
        invalidate(a);
        return;
      }
    }
  }
  setAttribute(colourIndex);
  if (screen != nullptr) screen->scrollArea(a, lines, attribute);
}

void Window::drawFrame(const Rectangle& r, const Rectangle& clip, int colourIndex,
                       uint16_t style, const std::string& title) {
  if (!(r.width() > 0 && r.height() > 0))
    assertFailure("r.width() > 0 && r.height() > 0", "WINDOW", __LINE__);
  const uint8_t* set = frameCharacters(style);
  setAttribute(colourIndex);
  auto segment = [&](uint8_t c, int left, int top, int right, int bottom) {
    // Small frames rely on this test: in one 2 cells wide, left + 1 is greater than right - 1, so
    // the horizontal edges vanish and only corners remain.
    if (left > right || top > bottom) return;
    Rectangle s(left, top, right, bottom);
    if (!s.intersects(clip)) return;
    s.intersect(clip);
    fillArea(c, -1, s);
  };
  // A frame one cell high or wide has no room for corners and becomes a plain line.
  if (r.height() == 1) {
    segment(set[1], r.left, r.top, r.right, r.top);
  } else if (r.width() == 1) {
    segment(set[3], r.left, r.top, r.left, r.bottom);
  } else {
    segment(set[0], r.left, r.top, r.left, r.top);
    segment(set[2], r.right, r.top, r.right, r.top);
    segment(set[5], r.left, r.bottom, r.left, r.bottom);
    segment(set[7], r.right, r.bottom, r.right, r.bottom);
    segment(set[1], r.left + 1, r.top, r.right - 1, r.top);
    segment(set[6], r.left + 1, r.bottom, r.right - 1, r.bottom);
    segment(set[3], r.left, r.top + 1, r.left, r.bottom - 1);
    segment(set[4], r.right, r.top + 1, r.right, r.bottom - 1);
  }
  if ((style & kFrameTitle) && !title.empty()) {
    // The title's cells, cut to the frame without splitting a character.
    const std::string_view shown = cutToCells(title, r.width() - 2);
    int length = textCells(shown);
    if (length <= 0) return;
    int x;
    // Bits 7 and 8 of style place the title. In a frame over columns 0 to 19, a title of 6 cells
    // starts at 1 for value 1, at 13 for value 2 and at 7 otherwise, and leaves both corners
    // visible.
    switch ((style >> 7) & 3) {
      case 1: x = r.left + 1; break;
      case 2: x = r.right - length; break;
      default: x = r.left + (r.width() - length) / 2; break;
    }
    Rectangle s(x, r.top, x + length - 1, r.top);
    if (!s.intersects(clip)) return;
    s.intersect(clip);
    writeText(shown.data(), static_cast<int>(shown.size()), -1, x, s.top, &s);
  }
}

// Takes window cells but stores the cursor in screen cells.
void Window::setCursor(int x, int y) {
  cursor = Point(bounds.left + x, bounds.top + y);
  if (screen != nullptr) screen->setCursor(cursor);
}

void Window::showCursor(bool block) {
  if (screen != nullptr) screen->showCursor(block);
}

void Window::hideCursor() {
  if (screen != nullptr) screen->hideCursor();
}

// Keeps at most one default object per window. Both the old and the new one are marked dirty,
// because their state bit changes; null just removes the default.
void Window::setDefault(VObject* object) {
  if (defaultObject != nullptr && defaultObject != object) {
    defaultObject->state &= ~kStateDefault;
    defaultObject->setcFlag(kControlDirty);
  }
  defaultObject = object;
  if (object != nullptr) {
    object->state |= kStateDefault;
    object->setcFlag(kControlDirty);
  }
}

void Window::clearDefault(VObject* object) {
  if (object == nullptr || object != defaultObject) return;
  object->state &= ~kStateDefault;
  object->setcFlag(kControlDirty);
  defaultObject = nullptr;
}

// The argument is ignored: a window is its own window, and passes itself on as such.
void Window::setWindow(Window*) { Group::setWindow(this); }

void Window::moveBy(int dx, int dy) {
  // Children are relative to the window: only the window moves; the
  // windows below show again what it uncovers.
  Rectangle old = bounds;
  bounds.moveBy(dx, dy);
  if (application != nullptr && application->holds(this)) {
    for (int i = 0; i < application->windows.count(); ++i) {
      // The old rectangle is offered to all other windows, and invalidate in each keeps only the
      // part inside its bounds.
      Window* w = application->windows.at(i);
      if (w != this) w->invalidate(old);
    }
  }
  setcFlag(kControlPosition | kControlDirty);
  // Moved by the program after it was aligned: that place is its own now.
  if (!fitting_) aligned_ = false;
  keepWanted();
}

void Window::setWidth(int w) {
  Group::setWidth(w);
  keepWanted();
}

void Window::setHeight(int h) {
  Group::setHeight(h);
  keepWanted();
}

void Window::keepWanted() {
  // Changes made while fitting are forced by the screen, so they must not replace the place the
  // program asked for.
  if (fitting_) return;
  wanted_ = bounds;
  hasWanted_ = true;
}

void Window::fitOnScreen(const Rectangle& s) {
  // The earlier value is restored, so a call made during another fit does not end that one. A
  // window wanted 100 wide is cut to 80 on a narrow screen, yet wanted_ still holds 100.
  bool was = fitting_;
  fitting_ = true;
  fitInto(s);
  fitting_ = was;
}

void Window::draw(const Rectangle& r) {
  if (!r.intersects(bounds)) return;
  Rectangle a = r;
  // The clip is done in screen cells, then the area is made relative, as both fillArea and
  // drawChildren expect.
  a.intersect(bounds);
  a.moveBy(-bounds.left, -bounds.top);
  fillArea(' ', colourIndex(), a);
  drawChildren(a);
}

// Here p is in window cells. The first child containing it decides, and a point over no child
// belongs to the window itself.
VObject* Window::objectAt(Point p) {
  for (int i = 0; i < children.count(); ++i) {
    VObject* child = children.at(i);
    if (child->bounds.contains(p)) return child->objectAt(p);
  }
  return this;
}

int Window::keypress(KeyboardEvent& event) {
  // The default object is offered the key before Tab is examined, so it can claim even that one.
  // It is passed over here while it has the focus.
  if (defaultObject != nullptr && (application == nullptr || defaultObject != application->focus)) {
    if (int r = defaultObject->keypress(event)) return r;
  }
  if (event.key == kKeyTab) {
    tabfocus(false, true);
    return 1;
  }
  if (event.key == kKeyBackTab) {
    tabfocus(true, true);
    return 1;
  }
  return VObject::keypress(event);
}

std::string Window::describe(const char* label) { return Group::describe(label != nullptr ? label : "Window "); }

int Window::naturalWidth() {
  // The inset is counted on both sides: content 30 wide with an inset of 1 needs 32. Without
  // content the present width stands.
  if (VObject* c = content()) return std::max(c->maxWidth(), 1) + 2 * inset_;
  return bounds.width();
}

int Window::naturalHeight() {
  if (VObject* c = content()) return std::max(c->maxHeight(), 1) + 2 * inset_;
  return bounds.height();
}

// Needs s to be at least one cell in each direction, because std::clamp requires its lower limit
// not to exceed the upper. Sizes are set before aligning, and the content then gets the window's
// size less both insets. fitting_ stays set until the last fit, so aligned_ and wanted_ survive.
void Window::relayout(const Rectangle& s) {
  fitting_ = true;
  if (!aligned_ && hasWanted_) {
    // Back to the program's own place and size, then fitted.
    setWidth(wanted_.width());
    setHeight(wanted_.height());
    moveBy(wanted_.left - bounds.left, wanted_.top - bounds.top);
  } else if (aligned_) {
    setWidth(std::clamp(naturalWidth(), 1, static_cast<int>(s.width())));
    setHeight(std::clamp(naturalHeight(), 1, static_cast<int>(s.height())));
    align(alignment_, s);
    if (VObject* c = content()) {
      c->setWidth(std::max(bounds.width() - 2 * inset_, 1));
      c->setHeight(std::max(bounds.height() - 2 * inset_, 1));
    }
  }
  fitInto(s);
  fitting_ = false;
  arrange();
  setcFlag(kControlDirty);
}

// The window still exists when this returns, so callers up the stack can go on using it; the
// destructor detaches a close that is still waiting.
int Window::accept() {
  post(new CloseWindowCommand(this));
  return 1;
}

int Window::cancel() {
  post(new CloseWindowCommand(this));
  return 1;
}

}  // namespace tavik
