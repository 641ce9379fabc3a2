/*
 * Adjusts key handling for the reader's windows and removes windows in two steps, off the screen
 * first and deleted later.
 */
#include "reader/reader_window.h"

#include "platform/terminal_keys.h"
#include "ui/application.h"
#include "ui/command.h"
#include "ui/event.h"

namespace tavik {

int ReaderWindow::keypress(KeyboardEvent& event) {
  if (event.key == kKeyTab || event.key == kKeyBackTab) return 0;
  return SingleChildWindow::keypress(event);
}

void retireWindow(Window* window) {
  if (window == nullptr) return;
  // Without an application there is no event queue to wait for, so the window is deleted at once.
  // Either way the caller must not use it afterwards.
  if (application != nullptr) {
    application->remove(window);
    post(new CloseWindowCommand(window));
  } else {
    delete window;
  }
}

}  // namespace tavik
