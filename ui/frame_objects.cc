/*
 * Draws a frame over the object's own area, clipped to the part asked for, and widens the object
 * to fit its title.
 */
#include "ui/frame_objects.h"

#include <algorithm>

#include "ui/window.h"

namespace tavik {

FrameObject::FrameObject(int width, int height, uint16_t style, std::string name)
    : Space(width, height, std::move(name)), style(style) {}

int FrameObject::minWidth() {
  int w = Space::minWidth();
  // A 10-character title on an object 8 wide gives max(8, 12) = 12.
  if ((style & kFrameTitle) && !name().empty()) w = std::max(w, static_cast<int>(name().size()) + 2);
  return w;
}

void FrameObject::draw(const Rectangle& r) {
  VObject::draw(r);
  if (!r.intersects(bounds)) return;
  Rectangle clip = r;
  clip.intersect(bounds);
  window->drawFrame(bounds, clip, colourIndex(), style, name());
}

}  // namespace tavik
