/*
 * Routes keys, mouse events, breaks, hardware errors and posted commands to their receivers. Apart
 * from posted commands and a captured mouse, an event is offered to objects in turn until one
 * answers other than 0: from the focus outward, or for the mouse from the object under the pointer
 * out to its window. What the focus chain leaves unanswered goes to the application, through
 * deliverTo with a null object.
 */
#include "ui/event.h"

#include <cstdio>

#include "ui/application.h"
#include "ui/command.h"
#include "ui/event_source.h"
#include "ui/mouse_source.h"
#include "ui/vobject.h"
#include "ui/window.h"

namespace tavik {

int Event::walkFocusChain() {
  if (application == nullptr) return 0;
  for (VObject* o = application->focus; o != nullptr; o = o->container) {
    if (int r = deliverTo(o)) return r;
    if (o == o->window) break;
  }
  return 0;
}

int KeyboardEvent::dispatch(Window*) {
  int r = walkFocusChain();
  if (r == 0) r = deliverTo(nullptr);
  if (r == 0 && key != 0 && application != nullptr) {
    // Hot keys come in a second pass, so a keypress handler anywhere in the chain goes before an
    // inner object's hot key.
    for (VObject* o = application->focus; o != nullptr && r == 0; o = o->container) {
      r = o->hotkey(*this);
      if (o == o->window) break;
    }
    if (r == 0) r = application->windowHotkeys(*this);
    if (r == 0) r = application->unusedKey(*this);
  }
  return r;
}

int KeyboardEvent::deliverTo(VObject* object) {
  if (object != nullptr && (object->control & kControlActive)) return object->keypress(*this);
  return application != nullptr ? application->helpKeys(*this) : 0;
}

int MouseEvent::dispatch(Window*) {
  if (application == nullptr) return 0;
  // A capturing object gets the event wherever the pointer is, with coordinates relative to its
  // own window; no other object is tried.
  if (VObject* captured = capturedObject()) {
    if (captured->window != nullptr) {
      x = static_cast<int16_t>(x - captured->window->bounds.left);
      y = static_cast<int16_t>(y - captured->window->bounds.top);
    }
    return deliverTo(captured);
  }
  Window* target = nullptr;
  for (int i = 0; i < application->windows.count(); ++i) {
    Window* w = application->windows.at(i);
    if (w->bounds.contains(Point(x, y))) {
      target = w;
      break;
    }
    // Windows listed after the modal one are out of reach; the modal window itself has just been
    // tested.
    if (w == application->modal) break;
  }
  if (target == nullptr) return 0;
  int16_t absoluteX = x;
  int16_t absoluteY = y;
  x = static_cast<int16_t>(x - target->bounds.left);
  y = static_cast<int16_t>(y - target->bounds.top);
  for (VObject* o = target->objectAt(Point(x, y)); o != nullptr && o != target; o = o->container) {
    if (int r = deliverTo(o)) return r;
  }
  // Objects inside got coordinates relative to the window; the window itself gets screen
  // coordinates. With its corner at 10, 5 a click at 14, 7 is 4, 2 for them.
  x = absoluteX;
  y = absoluteY;
  return deliverTo(target);
}

int MouseEvent::deliverTo(VObject* object) {
  if (object == nullptr) return 0;
  if (kind == kMove) {
    if (object != capturedObject()) return 0;
    int r = object->handle(*this);
    return r != 0 ? r : object->move(*this);
  }
  if (kind == kInspect) return object->handle(*this);
  if (!(object->control & kControlActive)) return 0;
  int r = object->handle(*this);
  if (r != 0) eventSources().mouse->cancelClicks();
  return r;
}

int InterruptEvent::dispatch(Window*) {
  int r = walkFocusChain();
  return r != 0 ? r : deliverTo(nullptr);
}

int InterruptEvent::deliverTo(VObject* object) {
  if (object != nullptr) return object->breakPressed(*this);
  return application != nullptr ? application->confirmBreak(*this) : 0;
}

int CriticalErrorEvent::dispatch(Window*) {
  int r = walkFocusChain();
  return r != 0 ? r : deliverTo(nullptr);
}

int CriticalErrorEvent::deliverTo(VObject* object) {
  if (object != nullptr) return object->criticalError(*this);
  return application != nullptr ? application->showCriticalError(*this) : 0;
}

std::string CriticalErrorEvent::message() const {
  static const char* const kTexts[13] = {
      "Write protect error", "Unknown unit",        "Drive not ready",
      "Unknown command",     "Data error",          "Bad request structure length",
      "Seek error",          "Unknown media type",  "Sector not found",
      "Printer out of paper", "Write fault",        "Read fault",
      "General error"};
  // The low byte picks the text and values above 12 share the last one: 0x0102 gives "Drive not
  // ready", 0x20 gives "General error".
  int index = error & 0xff;
  if (index > 12) index = 12;
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "Hardware error : Drive %c : Code %04x\n%s", drive, code,
                kTexts[index]);
  return buffer;
}

int UEvent::dispatch(Window* running) {
  static const std::string kNoWindow;
  // Passes the window's own name object, not a copy, because CloseWindowCommand compares addresses
  // to learn whether its own window's loop is running.
  int r = executeCommand(command, running != nullptr ? running->name() : kNoWindow);
  delete this;
  return r;
}

void post(Command* command) { eventSources().queue.append(new UEvent(command)); }

}  // namespace tavik
