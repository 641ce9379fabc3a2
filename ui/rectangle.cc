/*
 * Does the arithmetic on blocks of character cells whose right and bottom edges belong to the
 * block, so going between size and edge adds or takes off 1. Coordinates are computed as int and
 * narrowed to 16 bits by cell. Broken preconditions go to assertFailure; intersect needs
 * overlapping blocks, so a caller that isn't sure tests intersects first.
 */
#include "ui/rectangle.h"

#include <algorithm>
#include <cstdio>

#include "common/fatal.h"

namespace tavik {

namespace {

int16_t cell(int v) { return static_cast<int16_t>(v); }

}  // namespace

const char* Point::print(const char* label, char* buffer) const {
  static char staticBuffer[80];
  if (buffer == nullptr) buffer = staticBuffer;
  // At most 20 label characters, "(-32768,-32768)" and the zero make 36 bytes, within the 40. A
  // result in the static buffer lasts until the next call that uses it.
  std::snprintf(buffer, 40, "%.20s(%d,%d)", label, x, y);
  return buffer;
}

Rectangle::Rectangle(int l, int t, int r, int b)
    : left(cell(l)), top(cell(t)), right(cell(r)), bottom(cell(b)) {
  // Tests the stored members, after narrowing. Width 0 through the corner constructor gives right
  // = left - 1 and fails here.
  if (!(left <= right && top <= bottom)) assertFailure("left <= right && top <= bottom", "RECT", __LINE__);
}

Rectangle::Rectangle(Point corner, int width, int height)
    : Rectangle(corner.x, corner.y, corner.x + width - 1, corner.y + height - 1) {}

Rectangle::Rectangle(int width, int height)
    : left(0), top(0), right(cell(std::max(width - 1, 0))), bottom(cell(std::max(height - 1, 0))) {}

void Rectangle::setWidth(int w) {
  if (!(w > 0)) assertFailure("w > 0", "RECT", __LINE__);
  right = cell(left + w - 1);
}

void Rectangle::setHeight(int h) {
  if (!(h > 0)) assertFailure("h > 0", "RECT", __LINE__);
  bottom = cell(top + h - 1);
}

void Rectangle::moveBy(int dx, int dy) {
  left = cell(left + dx);
  right = cell(right + dx);
  top = cell(top + dy);
  bottom = cell(bottom + dy);
}

void Rectangle::moveTo(int x, int y) { moveBy(x - left, y - top); }

void Rectangle::intersect(const Rectangle& r) {
  // Blocks without a common cell would come out with their edges reversed. (0,0,5,5) and (3,3,9,9)
  // give (3,3,5,5).
  if (!intersects(r)) assertFailure("this->intersects(r)", "RECT", __LINE__);
  if (r.encloses(*this)) return;
  if (encloses(r)) {
    *this = r;
    return;
  }
  left = std::max(left, r.left);
  top = std::max(top, r.top);
  right = std::min(right, r.right);
  bottom = std::min(bottom, r.bottom);
}

void Rectangle::unite(const Rectangle& r) {
  if (encloses(r)) return;
  if (r.encloses(*this)) {
    *this = r;
    return;
  }
  // (0,0,2,2) and (5,5,6,6) give (0,0,6,6), which takes in cells that belong to neither.
  left = std::min(left, r.left);
  top = std::min(top, r.top);
  right = std::max(right, r.right);
  bottom = std::max(bottom, r.bottom);
}

const char* Rectangle::print(const char* label, char* buffer) const {
  static char staticBuffer[80];
  if (buffer == nullptr) buffer = staticBuffer;
  std::snprintf(buffer, 80, "%.30s(%d,%d,%d,%d)", label, left, top, right, bottom);
  return buffer;
}

}  // namespace tavik
