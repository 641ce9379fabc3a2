#ifndef TAVIK_UI_FRAMED_WINDOW_H_
#define TAVIK_UI_FRAMED_WINDOW_H_

#include <cstdint>
#include <string>

#include "ui/window.h"

namespace tavik {

// A window in ColorDefault with a Single frame around it and its name as
// the frame's title; the content sits inside the frame. Centred on the
// screen.
class FramedWindow : public Window {
 public:
  FramedWindow(VObject* content, std::string name);
  void draw(const Rectangle& r) override;
};

// A framed window with a result: `accept` (0) and `cancel` (-1) record it
// and close the dialog; `execute` runs the dialog's loop, deletes the
// dialog and answers the result. Dialogs must be made with new.
class Dialog : public FramedWindow {
 public:
  Dialog(VObject* content, std::string name) : FramedWindow(content, std::move(name)) {}
  int accept() override;
  int cancel() override;
  // A loop ended because a scripted input ran out counts as cancel (-1).
  int16_t execute();

  int16_t result = 0;
};

}  // namespace tavik

#endif  // TAVIK_UI_FRAMED_WINDOW_H_
