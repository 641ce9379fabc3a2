/*
 * Keeps a screen object's bounds, dirty area and two flag words, and supplies default behaviour
 * for derived objects to override. Changes go through setcFlag, which reports newly set control
 * bits to the container; childChanged there turns them into bits of its own, so repaint requests
 * and the focus climb level by level until nothing new is set. paint later draws the whole object
 * or just the dirty area and clears the request bits, which lets the next change be reported
 * again. Input handlers return nonzero once they have dealt with an event.
 */
#include "ui/vobject.h"

#include <cstdio>
#include <cstring>

#include "common/fatal.h"
#include "ui/application.h"
#include "ui/group.h"
#include "ui/inspector.h"
#include "ui/key_names.h"
#include "ui/mouse_source.h"
#include "ui/window.h"

namespace tavik {

const char kStateLetters[] = "DFHSSATM";
const char kControlLetters[] = "FSPDCPA";

// Every call overwrites the same static buffer, so the text must be used or copied before the next
// call. That is why describe formats the state and control words in two separate steps.
const char* flagLetters(unsigned word, const char* letters) {
  constexpr size_t bitsInAnUnsignedInt = sizeof(unsigned) * 8;
  size_t n = std::strlen(letters);
  if (!(n <= bitsInAnUnsignedInt))
    assertFailure("strlen(letters) <= bitsInAnUnsignedInt", "VOBJECT", __LINE__);
  static char buffer[bitsInAnUnsignedInt + 1];
  for (size_t i = 0; i < n; ++i) buffer[i] = (word & (1u << i)) ? letters[i] : '-';
  buffer[n] = 0;
  return buffer;
}

VObject::VObject(std::string name) : Named(std::move(name)) {}

VObject::VObject(int width, int height, std::string name)
    : Named(std::move(name)), bounds(0, 0, width - 1, height - 1) {}

VObject::VObject(int left, int top, int right, int bottom, std::string name)
    : Named(std::move(name)), bounds(left, top, right, bottom) {}

// Derived parts are already destroyed when this runs, so a virtual call made on the object from
// childDeleted reaches only the base versions. The remaining steps drop the focus, the mouse
// capture and the default role, so that none of them keeps a dangling pointer.
VObject::~VObject() {
  if (container != nullptr) container->childDeleted(this);
  if (application != nullptr && application->focus == this) application->focus = nullptr;
  if (capturedObject() == this) release(this);
  // For an object that is its own window, defaultObject belongs to the derived part that is
  // already gone, so it must not be read here.
  if (window != nullptr && window != this && window->defaultObject == this)
    window->defaultObject = nullptr;
}

// The object counts as inside itself. A null ancestor gives false, because the walk stops before
// null is compared.
bool VObject::isInside(const VObject* ancestor) const {
  for (const VObject* o = this; o != nullptr; o = o->container) {
    if (o == ancestor) return true;
  }
  return false;
}

void VObject::setcFlag(uint16_t bits) {
  // Gaining the focus changes the look only of objects with kStateShowFocus. The dirty bit is
  // added to the same call so that the container hears of the focus and the repaint together.
  if ((bits & kControlFocus) && !(control & kControlFocus) && (state & kStateShowFocus)) {
    state |= kStateFocused;
    bits |= kControlDirty;
  }
  uint16_t old = control;
  control |= bits;
  // Only bits that were clear before are reported. Setting a bit again is silent, which also ends
  // the climb through containers that are already marked.
  if (control != old && container != nullptr) container->childChanged(this, control & ~old);
}

void VObject::clearcFlag(uint16_t bits) {
  uint16_t old = control;
  control &= ~bits;
  uint16_t cleared = old & ~control;
  // The container is told after the control word has changed but before the focused look is
  // removed, so during this call kStateFocused can still be set.
  if (cleared != 0 && container != nullptr) container->childFlagsCleared(this, cleared);
  if ((cleared & kControlFocus) && (state & kStateShowFocus)) {
    state &= ~kStateFocused;
    setcFlag(kControlDirty);
  }
}

void VObject::invalidate(const Rectangle& r) {
  // A fully dirty object needs no smaller area, and a rectangle outside the bounds has nothing to
  // repaint.
  if ((control & kControlDirty) || !r.intersects(bounds)) return;
  Rectangle part = r;
  part.intersect(bounds);
  // Without kControlPartial the old contents of dirty are stale, so they are replaced rather than
  // united with the new part.
  if (control & kControlPartial)
    dirty.unite(part);
  else
    dirty = part;
  setcFlag(kControlPartial);
}

// Keeps a pending dirty area on the content it belongs to when that content shifts. If the area
// leaves the bounds, the bit is cleared directly, so the container gets no childFlagsCleared call.
void VObject::scrollDirtyArea(int dx, int dy) {
  if (!(control & kControlPartial)) return;
  dirty.moveBy(dx, dy);
  if (dirty.intersects(bounds))
    dirty.intersect(bounds);
  else
    control &= ~kControlPartial;
}

// Shrinks first, then shifts. With r covering columns 0 to 79, bounds at 70 to 89 keep their width
// of 20 and get dx = -10, ending at 60 to 79. The left and top tests come last and include the
// shift so far, so those edges win.
void VObject::fitInto(const Rectangle& r) {
  if (bounds.width() > r.width()) setWidth(r.width());
  if (bounds.height() > r.height()) setHeight(r.height());
  int dx = 0;
  int dy = 0;
  if (bounds.right > r.right) dx = r.right - bounds.right;
  if (bounds.left + dx < r.left) dx = r.left - bounds.left;
  if (bounds.bottom > r.bottom) dy = r.bottom - bounds.bottom;
  if (bounds.top + dy < r.top) dy = r.top - bounds.top;
  if (dx != 0 || dy != 0) moveBy(dx, dy);
}

// Must run while bounds still hold the old place; called after the change, it would leave the
// vacated cells unpainted.
void VObject::boundsChanging() {
  if (container != nullptr) container->invalidate(container->childArea(bounds));
}

void VObject::childChanged(VObject* child, uint16_t bits) {
  uint16_t gathered = 0;
  // The new place is invalidated here, while boundsChanging has already dealt with the old one. A
  // plain repaint only marks that some child needs painting.
  if (bits & (kControlSize | kControlPosition))
    invalidate(childArea(child->bounds));
  else if (bits & kControlRepaint)
    gathered |= kControlChild;
  if (bits & kControlFocus) gathered |= kControlFocus;
  // Having one active child makes the container active as well, so the focus can be passed down to
  // it.
  if ((bits & kControlActive) && !(control & kControlActive)) gathered |= kControlActive;
  if (gathered != 0) setcFlag(gathered);
}

void VObject::childFlagsCleared(VObject*, uint16_t) {}

void VObject::childDeleted(VObject*) {}

void VObject::setWindow(Window* w) {
  if (w == window) return;
  Window* old = window;
  window = w;
  // The default role moves along with the object. The old window is cleared only if it still names
  // this object, since another may have taken over.
  if (state & kStateDefault) {
    if (old != nullptr && old->defaultObject == this) old->defaultObject = nullptr;
    if (w != nullptr) w->defaultObject = this;
  }
}

void VObject::moveBy(int dx, int dy) {
  boundsChanging();
  bounds.moveBy(dx, dy);
  setcFlag(kControlPosition | kControlDirty);
}

void VObject::setWidth(int w) {
  if (w == bounds.width()) return;
  boundsChanging();
  bounds.setWidth(w);
  setcFlag(kControlSize | kControlDirty);
}

void VObject::setHeight(int h) {
  if (h == bounds.height()) return;
  boundsChanging();
  bounds.setHeight(h);
  setcFlag(kControlSize | kControlDirty);
}

// Edges are inclusive, hence the + 1 for right and bottom. An object 10 wide in columns 0 to 79
// goes to 70 when right aligned and to 35 when centred. Expanding takes both the place and the
// size from r.
void VObject::align(uint16_t alignment, const Rectangle& r) {
  int width = bounds.width();
  int height = bounds.height();
  int left = bounds.left;
  int top = bounds.top;
  switch (alignment & 3) {
    case kAlignLeft: left = r.left; break;
    case kAlignRight: left = r.right - width + 1; break;
    case kAlignHCenter: left = r.left + (r.width() - width) / 2; break;
    case kAlignHExpand:
      left = r.left;
      width = r.width();
      break;
  }
  switch (alignment & 12) {
    case kAlignTop: top = r.top; break;
    case kAlignBottom: top = r.bottom - height + 1; break;
    case kAlignVCenter: top = r.top + (r.height() - height) / 2; break;
    case kAlignVExpand:
      top = r.top;
      height = r.height();
      break;
  }
  if (left != bounds.left || top != bounds.top) moveBy(left - bounds.left, top - bounds.top);
  setWidth(width);
  setHeight(height);
}

// The bits are cleared after drawing. As setcFlag reports only clear bits, leaving them set would
// silence later requests.
void VObject::paint() {
  if (control & kControlDirty)
    draw(bounds);
  else if (control & kControlPartial)
    draw(dirty);
  clearcFlag(kControlSize | kControlPosition | kControlRepaint);
}

int VObject::minWidth() { return 1; }
int VObject::minHeight() { return 1; }
// Asks the virtual minimum, so a class that overrides only minWidth gets the same value as its
// maximum.
int VObject::maxWidth() { return minWidth(); }
int VObject::maxHeight() { return minHeight(); }

void VObject::draw(const Rectangle& r) {
  if (!r.intersects(bounds)) return;
  Rectangle part = r;
  part.intersect(bounds);
  if (window == nullptr) assertFailure("window", "VOBJECT", __LINE__);
  window->fillArea(' ', colourIndex(), part);
}

int VObject::setfocus(int tab) {
  if (!(control & kControlActive)) return 0;
  // A tab stop refuses the focus when tab is 0; tabfocus passes 1 to get past this test.
  if (tab == 0 && (state & kStateTabStop)) return 0;
  if (application != nullptr) application->focusTo(this);
  setcFlag(kControlFocus);
  return 1;
}

void VObject::resetfocus() { clearcFlag(kControlFocus); }

// Climbs through all containers, so the focus bit is removed from the whole chain and not just
// from this object.
void VObject::clearfocus(VObject*) {
  if (control & kControlFocus) clearcFlag(kControlFocus);
  if (container != nullptr) container->clearfocus(this);
  if (application != nullptr && application->focus == this) application->focus = nullptr;
}

int VObject::incfocus(int, bool) { return 0; }

int VObject::tabfocus(bool, bool) {
  if ((state & kStateTabStop) && !(control & kControlFocus)) return setfocus(1);
  return 0;
}

VObject* VObject::objectAt(Point p) { return bounds.contains(p) ? this : nullptr; }

int VObject::handle(MouseEvent& event) {
  int result = 0;
  if (bounds.contains(Point(event.x, event.y))) {
    // The state bit remembers which side the mouse was on, so mouseEnter and mouseLeave run once
    // per crossing and not on every event.
    if (!(state & kStateMouseInside)) {
      state |= kStateMouseInside;
      result = mouseEnter(event);
    }
  } else if (state & kStateMouseInside) {
    state &= ~kStateMouseInside;
    result = mouseLeave(event);
  }
  // A nonzero result from entering or leaving uses up the event. Otherwise the member pointer in
  // the event selects the handler, and overrides are honoured because the handlers are virtual.
  if (result == 0) result = (this->*event.receiverOperation)(event);
  return result;
}

int VObject::move(MouseEvent&) { return 0; }
int VObject::mouseEnter(MouseEvent&) { return 0; }
int VObject::mouseLeave(MouseEvent&) { return 0; }
int VObject::leftdown(MouseEvent&) { return 0; }
int VObject::middledown(MouseEvent&) { return 0; }
int VObject::rightdown(MouseEvent&) { return 0; }
int VObject::leftup(MouseEvent&) { return 0; }
int VObject::middleup(MouseEvent&) { return 0; }
int VObject::rightup(MouseEvent&) { return 0; }
int VObject::leftclick(MouseEvent&) { return 0; }
int VObject::middleclick(MouseEvent&) { return 0; }
int VObject::rightclick(MouseEvent&) { return 0; }
int VObject::leftdoubleclick(MouseEvent&) { return 0; }
int VObject::middledoubleclick(MouseEvent&) { return 0; }
int VObject::rightdoubleclick(MouseEvent&) { return 0; }

int VObject::inspect(MouseEvent&) {
  Inspector::open(this);
  return 1;
}

int VObject::keypress(KeyboardEvent& event) {
  // Tab stops swallow the arrow keys by returning 1; other objects return 0 for them, leaving the
  // caller free to try elsewhere.
  if (state & kStateTabStop) {
    switch (event.key) {
      case kKeyUp:
      case kKeyLeft:
      case kKeyRight:
      case kKeyDown:
        return 1;
    }
  }
  if (event.key == kKeyF1) return help();
  return 0;
}

int VObject::hotkey(KeyboardEvent&) { return 0; }
int VObject::breakPressed(InterruptEvent&) { return 0; }
int VObject::criticalError(CriticalErrorEvent&) { return 0; }

int VObject::help() {
  if (application == nullptr || application->helpFile == nullptr) return 0;
  return application->helpFile->showTopic(name()) ? 1 : 0;
}

std::string VObject::describe(const char* label) {
  if (label == nullptr) label = "VObject ";
  char buffer[160];
  std::string s;
  std::snprintf(buffer, sizeof buffer, "%s'%s'@%p\n", label, name().c_str(),
                static_cast<const void*>(this));
  s += buffer;
  s += bounds.print("At ", buffer);
  std::snprintf(buffer, sizeof buffer, "\nState:%s\n", flagLetters(state, kStateLetters));
  s += buffer;
  std::snprintf(buffer, sizeof buffer, "Control:%s\n", flagLetters(control, kControlLetters));
  s += buffer;
  if (control & kControlPartial) {
    s += dirty.print("Dirty Area ", buffer);
    s += "\n";
  }
  std::snprintf(buffer, sizeof buffer, "Container:'%s'@%p\n",
                container ? container->name().c_str() : "NULL",
                static_cast<const void*>(container));
  s += buffer;
  std::snprintf(buffer, sizeof buffer, "Window:'%s'@%p\n",
                window ? window->name().c_str() : "NULL", static_cast<const void*>(window));
  s += buffer;
  return s;
}

std::string VObject::nameText() const {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%s@%p", name().c_str(), static_cast<const void*>(this));
  return buffer;
}

void VObject::print(DiagnosticStream& stream) const {
  stream.write(nameText());
  stream.write("\n");
}

}  // namespace tavik
