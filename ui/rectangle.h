#ifndef TAVIK_UI_RECTANGLE_H_
#define TAVIK_UI_RECTANGLE_H_

#include <cstdint>

namespace tavik {

// A character cell: column x, row y; (0, 0) is the top-left cell.
struct Point {
  int16_t x = 0;
  int16_t y = 0;

  Point() = default;
  Point(int x_, int y_) : x(static_cast<int16_t>(x_)), y(static_cast<int16_t>(y_)) {}
  bool operator==(const Point& other) const { return x == other.x && y == other.y; }

  // "%s(%d,%d)" into `buffer` (at least 40 bytes), or a static buffer.
  const char* print(const char* label = "Point", char* buffer = nullptr) const;
};

// A block of cells, inclusive on all four sides: a one-cell rectangle has
// left == right and top == bottom. Invariant: left <= right, top <= bottom.
struct Rectangle {
  int16_t left = 0;
  int16_t top = 0;
  int16_t right = 0;
  int16_t bottom = 0;

  Rectangle() = default;
  // Asserts "left <= right && top <= bottom" (RECT).
  Rectangle(int left, int top, int right, int bottom);
  Rectangle(Point corner, int width, int height);
  // (0, 0, width - 1, height - 1), at least one cell.
  Rectangle(int width, int height);

  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
  // Assert "w > 0" / "h > 0" (RECT).
  void setWidth(int w);
  void setHeight(int h);
  void moveBy(int dx, int dy);
  void moveTo(int x, int y);

  bool contains(Point p) const {
    return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
  }
  bool encloses(const Rectangle& r) const {
    return r.left >= left && r.top >= top && r.right <= right && r.bottom <= bottom;
  }
  bool intersects(const Rectangle& r) const {
    return !(r.right < left || r.left > right || r.bottom < top || r.top > bottom);
  }
  // The common part of both; asserts "this->intersects(r)" (RECT).
  void intersect(const Rectangle& r);
  // The smallest rectangle holding both.
  void unite(const Rectangle& r);

  bool operator==(const Rectangle& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const Rectangle& o) const { return !(*this == o); }

  // "%s(%d,%d,%d,%d)" into `buffer` (at least 80 bytes), or a static buffer.
  const char* print(const char* label = "Rectangle", char* buffer = nullptr) const;
};

}  // namespace tavik

#endif  // TAVIK_UI_RECTANGLE_H_
