/*
 * Puts a content object inside a one-cell frame and adds a result for dialogs. The constructor
 * sizes the window from the content, fits it to the screen, and only then sizes the content to the
 * space left inside. Dialog::execute runs the loop, during which accept or cancel sets result.
 */
#include "ui/framed_window.h"

#include <algorithm>

#include "ui/application.h"
#include "ui/screen.h"

namespace tavik {

FramedWindow::FramedWindow(VObject* content, std::string name)
    : Window(std::move(name), ColorDefault) {
  // Two cells go to the frame: content of 20 by 5 makes a window of 22 by 7.
  bounds = Rectangle(std::max(content->maxWidth(), 1) + 2, std::max(content->maxHeight(), 1) + 2);
  if (screen != nullptr) {
    fitInto(screen->bounds);
    align(kAlignHCenter | kAlignVCenter, screen->bounds);
  }
  content->moveBy(1 - content->bounds.left, 1 - content->bounds.top);
  content->setWidth(std::max(bounds.width() - 2, 1));
  content->setHeight(std::max(bounds.height() - 2, 1));
  add(content);
  arrange();
  cursor = origin();
  placeByAlignment(kAlignHCenter | kAlignVCenter, content, 1);
}

void FramedWindow::draw(const Rectangle& r) {
  Window::draw(r);
  if (!r.intersects(bounds)) return;
  Rectangle clip = r;
  clip.intersect(bounds);
  // Makes the clip relative to the window's corner: column 12 becomes 2 when the window starts at
  // 10.
  clip.moveBy(-bounds.left, -bounds.top);
  drawFrame(area(), clip, colourIndex(), kFrameSingle | kFrameTitle, name());
}

// The first answer counts: a second key may come before the close runs.
int Dialog::accept() {
  if (closing()) return 1;
  result = 0;
  return Window::accept();
}

int Dialog::cancel() {
  if (closing()) return 1;
  result = -1;
  return Window::cancel();
}

int16_t Dialog::execute() {
  application->run(this);
  // Copied before the dialog deletes itself; the caller must not use the dialog afterwards.
  int16_t answer = application->inputExhausted() ? -1 : result;
  delete this;
  return answer;
}

}  // namespace tavik
