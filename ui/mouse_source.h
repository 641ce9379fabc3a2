#ifndef TAVIK_UI_MOUSE_SOURCE_H_
#define TAVIK_UI_MOUSE_SOURCE_H_

#include <cstdint>

#include "platform/terminal_input_parser.h"
#include "ui/event.h"
#include "ui/event_source.h"

namespace tavik {

// Turns mouse states into the fourteen mouse events: a button going down or
// up, a click (down and up in one cell), a double click (a second click of
// the same kind within half a second, with no move between), a move to
// another cell, and "inspect" (Alt held while the left button goes down).
class MouseSource : public EventSource {
 public:
  MouseSource();
  Event* poll() override;
  bool install() override;
  void uninstall() override;

  // A handled button event cancels the click and double click it would
  // still produce.
  void cancelClicks();

  // The move event at the pointer's cell, for the loop's repeat while the
  // mouse is captured.
  MouseEvent* moveEvent();

  // The event objects, in table order (4 * button + transition), then move
  // and inspect.
  MouseEvent* events[14];

 private:
  MouseEvent* fill(MouseEvent* event, uint16_t buttons);

  // A state that moved the pointer and changed the buttons at once: the
  // move is reported first, the buttons by the next poll.
  TerminalInput held_;
  bool holding_ = false;
  uint16_t buttons_ = 0;
  int16_t x_ = -1;
  int16_t y_ = -1;
  bool moved_ = false;
  int pendingClick_ = -1;
  int pendingDouble_ = -1;
  int lastClick_ = -1;
  int64_t lastClickTime_ = -1;
};

// Mouse capture: while an object holds it, every mouse event goes to that
// object alone; with repeat the loop makes a "move" event about every 10 ms
// while nothing else happens. Capturing clears the mouse-inside bit of the
// previous holder; releasing an object that does not hold it does nothing.
void capture(VObject* object, bool repeat);
void release(VObject* object);
VObject* capturedObject();
bool captureRepeats();

}  // namespace tavik

#endif  // TAVIK_UI_MOUSE_SOURCE_H_
