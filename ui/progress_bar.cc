/*
 * Shows progress as filled cells in the top row of its bounds. setValue compares filledCells
 * before and after the change and repaints just when that count differs. draw paints the same
 * count, cut to the area asked for.
 */
#include "ui/progress_bar.h"

#include <algorithm>

#include "ui/application.h"
#include "ui/screen.h"
#include "ui/window.h"

namespace tavik {

ProgressBar::ProgressBar(int32_t total, std::string name)
    : VObject(std::clamp<int32_t>(total, 1, 20), 1, std::move(name)), total(total) {}

int ProgressBar::minWidth() { return std::clamp<int32_t>(total, 1, 20); }

int ProgressBar::maxWidth() {
  int32_t room = screen != nullptr ? screen->bounds.width() : 80;
  // The outer max keeps the maximum from falling below minWidth: total 0 gives min(0, 80) = 0,
  // which is raised to 1.
  return std::max<int32_t>(std::min(total, room), minWidth());
}

int ProgressBar::filledCells() const {
  int width = bounds.width();
  int32_t perCell = total / width;
  if (perCell <= 0) return 0;
  // With total 50 and width 20 a cell stands for 2 units, so value 50 gives 25, cut to 20.
  return static_cast<int>(std::min<int32_t>(value_ / perCell, width));
}

void ProgressBar::setValue(int32_t value) {
  int before = filledCells();
  value_ = std::max<int32_t>(value, 0);
  if (filledCells() == before || window == nullptr) return;
  setcFlag(kControlDirty);
  if (application != nullptr && application->holds(window)) {
    window->paint();
    if (screen != nullptr) screen->flush();
  }
}

void ProgressBar::draw(const Rectangle& r) {
  if (!r.intersects(bounds)) return;
  Rectangle clip = r;
  clip.intersect(bounds);
  VObject::draw(clip);
  int filled = filledCells();
  // No filled cell would put right before left, which the Rectangle constructor asserts against.
  if (filled <= 0) return;
  Rectangle done(bounds.left, bounds.top, bounds.left + filled - 1, bounds.top);
  if (!done.intersects(clip)) return;
  done.intersect(clip);
  window->fillArea(0xdb, colourIndex(), done);
}

}  // namespace tavik
