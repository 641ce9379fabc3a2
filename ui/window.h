#ifndef TAVIK_UI_WINDOW_H_
#define TAVIK_UI_WINDOW_H_

#include <cstdint>
#include <string>
#include <vector>

#include "ui/colour_set.h"
#include "ui/group.h"

namespace tavik {

class CloseWindowCommand;

// Frame style word: bits 0-3 the character set, bit 4 "Active" (Double
// while the owner is active, else Single), bit 5 the owner's name as title,
// bits 7-8 the title's place.
constexpr uint16_t kFrameNo = 0;
constexpr uint16_t kFrameSingle = 1;
constexpr uint16_t kFrameDouble = 2;
constexpr uint16_t kFrameBold = 3;
constexpr uint16_t kFrameActive = 0x10;
constexpr uint16_t kFrameTitle = 0x20;
constexpr uint16_t kFrameTitleLeft = 0x80;
constexpr uint16_t kFrameTitleRight = 0x100;

// The eight characters of a frame style's set: top-left, top, top-right,
// left, right, bottom-left, bottom, bottom-right.
const uint8_t* frameCharacters(uint16_t style);

// A group placed on the screen, stacked with the other windows of the
// application and painted through clipping, so that it never draws over the
// windows in front of it. Its bounds are absolute cells, its children's
// bounds relative to its top-left cell. Each window has its own copy of a
// colour set.
class Window : public Group {
 public:
  Window(std::string name, const ColorSet& colours);
  // Sized to the content's maximum size, fitted into the screen, aligned on
  // it; the content fills the window.
  Window(VObject* content, uint16_t alignment, const ColorSet& colours, std::string name);
  Window(int left, int top, int right, int bottom, VObject* content, const ColorSet& colours,
         std::string name);
  ~Window() override;

  // Painting primitives: rectangles and positions relative to the window; a
  // colour index of -1 keeps the current attribute.
  void fillArea(uint8_t character, int colourIndex, const Rectangle& r);
  // Text (UTF-8, length in bytes) from column x; with clip only the cells
  // inside clip are written.
  void writeText(const char* text, int length, int colourIndex, int x, int y,
                 const Rectangle* clip = nullptr);
  void writeText(const std::string& text, int colourIndex, int x, int y) {
    writeText(text.data(), static_cast<int>(text.size()), colourIndex, x, y);
  }
  // Asserts "!\"Rectangle not inside window!\"" (WINDOW) for a rectangle
  // outside the window; repaints instead of scrolling when a window in
  // front overlaps it.
  void scrollArea(const Rectangle& r, int lines, int colourIndex);
  void drawFrame(const Rectangle& r, const Rectangle& clip, int colourIndex, uint16_t style,
                 const std::string& title);
  void setCursor(int x, int y);
  void showCursor(bool block);
  void hideCursor();
  void setDefault(VObject* object);
  void clearDefault(VObject* object);

  // The parts of an absolute rectangle that no window in front covers
  // (asserts "w" (WINDOW) when this window is not in the stack).
  void visiblePieces(const Rectangle& r, std::vector<Rectangle>* pieces) const;
  Point origin() const { return Point(bounds.left, bounds.top); }
  // The window's own area in its children's coordinates.
  Rectangle area() const { return Rectangle(bounds.width(), bounds.height()); }

  void setWindow(Window* window) override;
  void moveBy(int dx, int dy) override;
  void draw(const Rectangle& r) override;
  VObject* objectAt(Point p) override;
  int keypress(KeyboardEvent& event) override;
  std::string describe(const char* label = nullptr) override;

  // After the Group slots: a plain window posts a close command for itself.
  virtual int accept();
  virtual int cancel();
  // True while a close command for the window is on its way.
  bool closing() const { return close_ != nullptr; }

  // The screen took a new size: a window placed by alignment takes its
  // natural size (cut to the screen) and is aligned again; any other window
  // is moved and cut to fit. The window is marked for a full repaint.
  virtual void relayout(const Rectangle& screenBounds);
  // The size the window takes on a screen large enough for it.
  virtual int naturalWidth();
  virtual int naturalHeight();
  // Moved and cut to fit the screen, keeping the place and size the program
  // gave the window, to go back to when the screen has room again.
  void fitOnScreen(const Rectangle& screenBounds);

  void setWidth(int w) override;
  void setHeight(int h) override;

  uint8_t attribute;
  Point cursor;
  ColorSet colours;
  VObject* defaultObject = nullptr;

 protected:
  // Windows built by alignment remember it, and their content with the
  // frame's width around it, for relayout.
  void placeByAlignment(uint16_t alignment, VObject* content, int inset) {
    aligned_ = true;
    alignment_ = alignment;
    content_ = content;
    inset_ = inset;
  }
  VObject* content() const { return content_ != nullptr && children.indexOf(content_) >= 0 ? content_ : nullptr; }

  Rectangle childArea(const Rectangle& r) const override;
  void setAttribute(int colourIndex) {
    if (colourIndex >= 0) attribute = colours[colourIndex];
  }

 private:
  // A move or resize by the program (not a fitting) is where it wants the
  // window.
  void keepWanted();

  bool aligned_ = false;
  uint16_t alignment_ = 0;
  VObject* content_ = nullptr;
  int inset_ = 0;
  // Where the program put the window, before any fitting to the screen.
  Rectangle wanted_;
  bool hasWanted_ = false;
  bool fitting_ = false;
  friend class CloseWindowCommand;
  CloseWindowCommand* close_ = nullptr;
};

}  // namespace tavik

#endif  // TAVIK_UI_WINDOW_H_
