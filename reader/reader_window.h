#pragma once

#include <string>

#include "ui/popup_window.h"

namespace tavik {

// The reader's thread list and article windows: single-child windows that
// leave Tab to the hot keys ("ne~Xt unread") instead of moving the focus
// inside them, where there is only one place for it.
class ReaderWindow : public SingleChildWindow {
 public:
  ReaderWindow(VObject* content, uint16_t alignment, const ColorSet& colours, std::string name)
      : SingleChildWindow(content, alignment, colours, std::move(name)) {}
  int keypress(KeyboardEvent& event) override;
};

// Takes the window off the screen now and deletes it once the event being
// handled is over (a window must not be deleted from inside its own
// objects' handlers).
void retireWindow(Window* window);

}  // namespace tavik
