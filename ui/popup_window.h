#ifndef TAVIK_UI_POPUP_WINDOW_H_
#define TAVIK_UI_POPUP_WINDOW_H_

#include <cstdint>
#include <string>

#include "ui/window.h"

namespace tavik {

// A window around one child. It comes to the front when the child takes the
// focus; resizing the window resizes the child.
class SingleChildWindow : public Window {
 public:
  SingleChildWindow(VObject* content, uint16_t alignment, const ColorSet& colours,
                    std::string name)
      : Window(content, alignment, colours, std::move(name)) {}

  void childChanged(VObject* child, uint16_t bits) override;
  void setWidth(int w) override;
  void setHeight(int h) override;

  // Moves the window to (x, y), kept on the screen (shrunk towards its
  // minimum size where needed), and brings it to the front. It is never
  // made smaller than its natural size first (a smaller screen may have cut
  // it before).
  void popupAt(int x, int y);
  // Pops up just below an object: at its left, one row under its bottom.
  void popupBelow(VObject* object);

  // A popped-up window keeps its place (below its object, or at its point)
  // and takes its natural size again, kept on the screen.
  void relayout(const Rectangle& screenBounds) override;

 private:
  // popupAt without coming to the front.
  void place(int x, int y);
  Point belowOf(VObject* object) const;

  bool placed_ = false;
  Point placedAt_;
  Point wanted_;  // width and height asked for at popupAt
  // The object popupBelow was given; it outlives the window's stay on the
  // screen (a menu title, an edit field).
  VObject* anchor_ = nullptr;
};

// A single-child window that leaves the application when it loses the focus
// (unless held), on Esc and on a right click. It is not deleted by that.
class PopupWindow : public SingleChildWindow {
 public:
  PopupWindow(VObject* content, uint16_t alignment, const ColorSet& colours, std::string name)
      : SingleChildWindow(content, alignment, colours, std::move(name)) {}

  void resetfocus() override;
  int rightclick(MouseEvent& event) override;
  int keypress(KeyboardEvent& event) override;

  // While raised (the inspector runs on it), losing the focus does not
  // close the window.
  int16_t hold = 0;

 private:
  void close();
};

}  // namespace tavik

#endif  // TAVIK_UI_POPUP_WINDOW_H_
