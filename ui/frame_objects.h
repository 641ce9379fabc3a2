#ifndef TAVIK_UI_FRAME_OBJECTS_H_
#define TAVIK_UI_FRAME_OBJECTS_H_

#include <cstdint>
#include <string>

#include "ui/vobject.h"

namespace tavik {

// A gap of fixed size in a layout; never active.
class Space : public VObject {
 public:
  Space(int width, int height, std::string name = "Space")
      : VObject(width, height, std::move(name)), width_(width), height_(height) {}
  int minWidth() override { return width_; }
  int minHeight() override { return height_; }
  int maxWidth() override { return width_; }
  int maxHeight() override { return height_; }

 private:
  int width_;
  int height_;
};

// A frame drawn around its own area, with its name as title when the style
// asks for one (it is then at least the title's length plus 2 wide).
class FrameObject : public Space {
 public:
  FrameObject(int width, int height, uint16_t style, std::string name);
  int minWidth() override;
  int maxWidth() override { return minWidth(); }
  void draw(const Rectangle& r) override;

  uint16_t style;
};

// A horizontal rule with an optional title.
class Line : public FrameObject {
 public:
  Line(int width, uint16_t style, std::string name) : FrameObject(width, 1, style, std::move(name)) {}
};

}  // namespace tavik

#endif  // TAVIK_UI_FRAME_OBJECTS_H_
