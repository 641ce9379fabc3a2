/*
 * Holds child objects and passes drawing, focus, moves and hotkeys on to them. A child's container
 * pointer leads back to the group, and current names the child that has the focus or last had it
 * here. Drawing goes by each child's control bits, so one is drawn whole, through its pending
 * changes, or just where asked. Children still present are deleted with the group, while remove
 * gives a child back alive.
 */
#include "ui/group.h"

#include <algorithm>
#include <cstdio>

#include "ui/application.h"
#include "ui/window.h"

namespace tavik {

Group::~Group() {
  // Children go first, last one first; they no longer report to this group.
  while (children.count() > 0) {
    VObject* child = children.at(children.count() - 1);
    children.remove(child);
    child->container = nullptr;
    delete child;
  }
  current = nullptr;
}

void Group::childChanged(VObject* child, uint16_t bits) {
  if (bits & kControlFocus) {
    VObject* former = current;
    // Moved before the former child loses the focus: if that leads to clearfocus(former), the test
    // against current there leaves the new child in place.
    current = child;
    if ((control & kControlFocus) && former != nullptr && former != child) former->resetfocus();
  }
  VObject::childChanged(child, bits);
}

void Group::childDeleted(VObject* child) {
  remove(child);
  // remove leaves the layout alone; this is the step that arranges the remaining children.
  childRemoved();
}

void Group::setWindow(Window* w) {
  VObject::setWindow(w);
  for (int i = 0; i < children.count(); ++i) children.at(i)->setWindow(w);
}

void Group::moveBy(int dx, int dy) {
  VObject::moveBy(dx, dy);
  for (int i = 0; i < children.count(); ++i) children.at(i)->moveBy(dx, dy);
}

void Group::paint() {
  VObject::paint();
  for (int i = 0; i < children.count(); ++i) {
    VObject* child = children.at(i);
    if (child->control & kControlRepaint) child->paint();
  }
  clearcFlag(kControlSize | kControlPosition | kControlRepaint);
}

int Group::minWidth() {
  int m = 1;
  // The largest child counts, not the sum: widths 5 and 9 give 9, and an empty group gives 1.
  for (int i = 0; i < children.count(); ++i) m = std::max(m, children.at(i)->minWidth());
  return m;
}

int Group::minHeight() {
  int m = 1;
  for (int i = 0; i < children.count(); ++i) m = std::max(m, children.at(i)->minHeight());
  return m;
}

int Group::maxWidth() {
  int m = 1;
  for (int i = 0; i < children.count(); ++i) m = std::max(m, children.at(i)->maxWidth());
  return m;
}

int Group::maxHeight() {
  int m = 1;
  for (int i = 0; i < children.count(); ++i) m = std::max(m, children.at(i)->maxHeight());
  return m;
}

void Group::draw(const Rectangle& r) {
  if (!r.intersects(bounds)) return;
  Rectangle part = r;
  part.intersect(bounds);
  VObject::draw(part);
  drawChildren(part);
}

void Group::drawChildren(const Rectangle& r) {
  constexpr uint16_t kDone = kControlSize | kControlPosition | kControlRepaint;
  for (int i = 0; i < children.count(); ++i) {
    VObject* child = children.at(i);
    if (!child->bounds.intersects(r)) continue;
    // A dirty child is drawn over its full bounds even if r touches only a corner, because its
    // repaint bits are cleared right after and paint would not come back for the rest.
    if (child->control & kControlDirty) {
      child->draw(child->bounds);
      child->clearcFlag(kDone);
    } else if (child->control & (kControlChild | kControlPartial)) {
      // The requested area is invalidated as well, so one paint serves both it and the changes
      // already pending.
      child->invalidate(r);
      child->paint();
    } else {
      child->draw(r);
    }
  }
}

int Group::setfocus(int tab) {
  // A tab-stop group turns down tab 0, so an outer incfocus trying its children with 0 passes over
  // it; tabfocus enters it with 1.
  if (tab == 0 && (state & kStateTabStop)) return 0;
  // The child that last had the focus is tried first, so coming back to the group returns to the
  // same place.
  if (current != nullptr && current->setfocus(tab)) return 1;
  for (int i = 0; i < children.count(); ++i) {
    VObject* child = children.at(i);
    if (child != current && child->setfocus(tab)) return 1;
  }
  return 0;
}

void Group::resetfocus() {
  // current is kept on purpose of the next setfocus, which starts from it; only clearfocus and
  // remove forget it.
  if (current != nullptr && (current->control & kControlFocus)) current->resetfocus();
  VObject::resetfocus();
  state &= ~kStateSelected;
}

void Group::clearfocus(VObject* from) {
  if (from != current) return;
  current = nullptr;
  VObject::clearfocus(from);
}

int Group::incfocus(int tab, bool backward) {
  int n = children.count();
  if (n == 0) return 0;
  if (n == 1) return children.at(0)->incfocus(tab, backward);
  int at = current != nullptr ? children.indexOf(current) : -1;
  if (at < 0) {
    for (int k = 0; k < n; ++k) {
      if (children.at(backward ? n - 1 - k : k)->setfocus(tab)) return 1;
    }
    return 0;
  }
  for (int k = 1; k < n; ++k) {
    // Adding n keeps the remainder from going negative: with n = 4 and at = 0, going backward
    // tries 3, 2 and 1.
    int i = backward ? (at - k + n) % n : (at + k) % n;
    if (children.at(i)->setfocus(tab)) return 1;
  }
  // No sibling took the focus, so the move is left to the children of the current one.
  return current->incfocus(tab, backward);
}

int Group::tabfocus(bool backward, bool wrap) {
  // The whole group is one stop: if it has the focus, 0 tells the caller to move on to the next
  // object.
  if (state & kStateTabStop) return (control & kControlFocus) ? 0 : setfocus(1);
  int n = children.count();
  if (n == 0) return 0;
  if (n == 1) return children.at(0)->tabfocus(backward, wrap);
  int at = -1;
  if ((control & kControlFocus) && current != nullptr) {
    // Inner stops come first, and without wrap, so that running off the inner end moves on to a
    // sibling here.
    if (current->tabfocus(backward, false)) return 1;
    at = children.indexOf(current);
  }
  int step = backward ? -1 : 1;
  // With n = 3 and at = 1, a wrapping forward move tries 2, then 0, and gives up on reaching 1
  // again. Without the focus here it starts at the first or last child.
  int i = at >= 0 ? at + step : (backward ? n - 1 : 0);
  // One pass over the others; with wrap it goes on from the other end.
  for (int visited = 0; visited < n; ++visited, i += step) {
    if (i < 0 || i >= n) {
      if (!wrap) return 0;
      i = i < 0 ? n - 1 : 0;
    }
    if (i == at) return 0;
    if (children.at(i)->tabfocus(backward, false)) return 1;
  }
  return 0;
}

VObject* Group::objectAt(Point p) {
  for (int i = 0; i < children.count(); ++i) {
    VObject* child = children.at(i);
    // Where children overlap, the one added earlier gets the point.
    if (child->bounds.contains(p)) return child->objectAt(p);
  }
  return VObject::objectAt(p);
}

int Group::hotkey(KeyboardEvent& event) {
  for (int i = 0; i < children.count(); ++i) {
    if (int r = children.at(i)->hotkey(event)) return r;
  }
  return 0;
}

std::string Group::describe(const char* label) {
  std::string s = VObject::describe(label != nullptr ? label : "Group ");
  char buffer[128];
  s += "[";
  for (int i = 0; i < children.count(); ++i) {
    VObject* child = children.at(i);
    // An entry longer than 127 characters is cut off, not overrun.
    std::snprintf(buffer, sizeof buffer, i == 0 ? "%s@%p" : ",%s@%p", child->name().c_str(),
                  static_cast<const void*>(child));
    s += buffer;
  }
  s += "]\n";
  return s;
}

void Group::add(VObject* child) {
  children.append(child);
  child->container = this;
  child->setWindow(window);
  // A new child is dirty already; the group must learn that it has one.
  child->setcFlag(kControlDirty);
  setcFlag(kControlChild);
  // One active child is enough to make the group active.
  if ((child->control & kControlActive) && !(control & kControlActive)) setcFlag(kControlActive);
}

void Group::arrange() {}

int Group::remove(VObject* child) {
  if (children.indexOf(child) < 0) return 0;
  children.remove(child);
  // Done while child->container still points here, so the loss of focus can be reported to this
  // group.
  if (child->control & kControlFocus) child->resetfocus();
  if (child == current) clearfocus(child);
  // The focused object may lie deep inside the child, which the caller is free to delete next; the
  // application must not keep pointing at it.
  if (application != nullptr && application->focus != nullptr &&
      application->focus->isInside(child))
    application->focus = nullptr;
  child->container = nullptr;
  child->setWindow(nullptr);
  invalidate(childArea(child->bounds));
  return 1;
}

void Group::childRemoved() { arrange(); }

void Group::addAll(std::initializer_list<VObject*> list) {
  for (VObject* child : list) {
    // Null entries are skipped, and the layout is arranged once at the end instead of after each
    // add.
    if (child != nullptr) add(child);
  }
  arrange();
}

void Group::addAll(const Collection& list) {
  // The cast is unchecked and add uses the pointer at once, so the collection must hold only
  // non-null VObjects.
  for (int i = 0; i < list.count(); ++i) add(static_cast<VObject*>(list.at(i)));
  arrange();
}

}  // namespace tavik
