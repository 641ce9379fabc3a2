#ifndef TAVIK_UI_LIST_ITEM_H_
#define TAVIK_UI_LIST_ITEM_H_

#include <string>

#include "common/protected.h"
#include "ui/rectangle.h"

namespace tavik {

class Window;

// What a List asks of the items it shows. Items live in a collection of
// Protected objects, so an item class derives from Protected (directly or
// through its own base) and from this interface.
class ListItem {
 public:
  virtual ~ListItem() = default;
  // Draws the item into `row` (the inner part of its list row, window
  // coordinates), writing nothing outside `clip`.
  virtual void drawItem(Window* window, const Rectangle& row, const Rectangle& clip,
                        int colourIndex) = 0;
  virtual int itemWidth() = 0;
  virtual int itemMaxWidth() { return itemWidth(); }
};

// The base item: a text drawn at the start of its row.
class TextItem : public Protected, public ListItem {
 public:
  explicit TextItem(std::string text) : text_(std::move(text)) {}

  void drawItem(Window* window, const Rectangle& row, const Rectangle& clip,
                int colourIndex) override;
  int itemWidth() override { return static_cast<int>(text_.size()); }

  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }

 private:
  std::string text_;
};

// Writes `length` bytes of text at (x, y) of the window, only the part
// inside clip.
void writeClipped(Window* window, const char* text, int length, int colourIndex, int x, int y,
                  const Rectangle& clip);
inline void writeClipped(Window* window, const std::string& text, int colourIndex, int x, int y,
                         const Rectangle& clip) {
  writeClipped(window, text.data(), static_cast<int>(text.size()), colourIndex, x, y, clip);
}

}  // namespace tavik

#endif  // TAVIK_UI_LIST_ITEM_H_
