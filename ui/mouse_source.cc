/*
 * Derives mouse events by comparing each state read from the input backend with the last one
 * reported. poll returns at most one event, so whatever else follows from the same input waits in
 * members: a click after a release, a double click after its click, a button change after a move.
 * These waiting events are delivered before new input is read. The capture functions at the end
 * keep one holder for the whole program.
 */
#include "ui/mouse_source.h"

#include "platform/terminal_device.h"
#include "platform/terminal_keys.h"
#include "ui/vobject.h"

namespace tavik {

namespace {

// Two clicks of one kind at most this far apart make a double click.
constexpr int64_t kDoubleClickMs = 500;

VObject* g_captured = nullptr;
bool g_repeat = false;

struct Kind {
  const char* name;
  MouseEvent::Receiver receiver;
};

// The order matters: poll computes an index as 4 * button + transition, with 0 for down, 1 for up,
// 2 for click and 3 for double click. A right release is 4 * 1 + 1 = 5, "rightup".
const Kind kKinds[14] = {
    {"leftdown", &VObject::leftdown},
    {"leftup", &VObject::leftup},
    {"leftclick", &VObject::leftclick},
    {"leftdoubleclick", &VObject::leftdoubleclick},
    {"rightdown", &VObject::rightdown},
    {"rightup", &VObject::rightup},
    {"rightclick", &VObject::rightclick},
    {"rightdoubleclick", &VObject::rightdoubleclick},
    {"middledown", &VObject::middledown},
    {"middleup", &VObject::middleup},
    {"middleclick", &VObject::middleclick},
    {"middledoubleclick", &VObject::middledoubleclick},
    {"move", &VObject::move},
    {"inspect", &VObject::inspect},
};

}  // namespace

MouseSource::MouseSource() : EventSource("Mouse") {
  for (int i = 0; i < 14; ++i) events[i] = new MouseEvent(i, kKinds[i].name, kKinds[i].receiver);
}

bool MouseSource::install() {
  InputBackend* input = inputBackend();
  if (!input->installMouse()) return false;
  TerminalInput state;
  input->readMouse(&state);
  // The current state becomes the baseline, so a button already held at this point gives no down
  // event.
  buttons_ = state.buttons;
  x_ = state.x;
  y_ = state.y;
  moved_ = false;
  holding_ = false;
  pendingClick_ = pendingDouble_ = lastClick_ = -1;
  lastClickTime_ = -1;
  return true;
}

void MouseSource::uninstall() { inputBackend()->uninstallMouse(); }

// Works because poll returns the release first and the click only on the next call, so a handler
// can drop it in between.
void MouseSource::cancelClicks() {
  pendingClick_ = -1;
  pendingDouble_ = -1;
}

MouseEvent* MouseSource::moveEvent() { return fill(events[MouseEvent::kMove], buttons_); }

// The event objects are reused: the next event of the same kind overwrites these values.
MouseEvent* MouseSource::fill(MouseEvent* event, uint16_t buttons) {
  event->buttons = buttons;
  event->x = x_;
  event->y = y_;
  return event;
}

Event* MouseSource::poll() {
  InputBackend* input = inputBackend();
  if (pendingDouble_ >= 0) {
    MouseEvent* e = events[pendingDouble_];
    pendingDouble_ = -1;
    // Forgetting the last click makes a third quick click start a new pair.
    lastClick_ = -1;
    lastClickTime_ = -1;
    return fill(e, buttons_);
  }
  if (pendingClick_ >= 0) {
    int kind = pendingClick_;
    int64_t now = input->nowMs();
    // A second left click (kind 2) within the limit queues kind 3, which the next poll returns
    // after this click.
    if (kind == lastClick_ && lastClickTime_ >= 0 && now - lastClickTime_ <= kDoubleClickMs)
      pendingDouble_ = kind + 1;
    lastClick_ = kind;
    lastClickTime_ = now;
    pendingClick_ = -1;
    return fill(events[kind], buttons_);
  }
  TerminalInput state;
  if (holding_) {
    state = held_;
    holding_ = false;
  } else {
    input->readMouse(&state);
  }
  if (state.x == x_ && state.y == y_) {
    uint16_t changed = (state.buttons ^ buttons_) & 7;
    if (changed == 0) return nullptr;
    int button = (changed & 1) ? 0 : (changed & 2) ? 1 : 2;
    uint16_t bit = static_cast<uint16_t>(1 << button);
    int kind;
    if (state.buttons & bit) {
      moved_ = false;
      kind = 4 * button;
    } else {
      kind = 4 * button + 1;
      // A release counts as a click only if the pointer has not left the cell since the last
      // press.
      if (!moved_) pendingClick_ = 4 * button + 2;
    }
    buttons_ = state.buttons & 7;
    if (kind == 0 && (state.shift & kShiftAlt)) {
      cancelClicks();
      // The release after an inspect makes no click: the inspector window
      // is up by then and must not receive it.
      moved_ = true;
      return fill(events[MouseEvent::kInspect], static_cast<uint16_t>(buttons_ | 8));
    }
    return fill(events[kind], buttons_);
  }
  // buttons_ keeps its old value here, so the next poll finds the held state at the same cell and
  // reports the button change.
  if ((state.buttons ^ buttons_) & 7) {
    held_ = state;
    holding_ = true;
  }
  x_ = state.x;
  y_ = state.y;
  moved_ = true;
  // A move between two clicks keeps them from forming a double click.
  lastClickTime_ = -1;
  return fill(events[MouseEvent::kMove], buttons_);
}

void capture(VObject* object, bool repeat) {
  if (g_captured != nullptr && g_captured != object) g_captured->state &= ~kStateMouseInside;
  g_captured = object;
  g_repeat = repeat;
}

void release(VObject* object) {
  // The null test matters when nothing is captured, since a null object would then equal
  // g_captured.
  if (object != g_captured || object == nullptr) return;
  g_captured = nullptr;
  g_repeat = false;
}

VObject* capturedObject() { return g_captured; }

bool captureRepeats() { return g_repeat; }

}  // namespace tavik
