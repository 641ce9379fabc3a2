#ifndef TAVIK_UI_EVENT_H_
#define TAVIK_UI_EVENT_H_

#include <cstdint>
#include <string>

namespace tavik {

class Command;
class VObject;
class Window;

// What the event sources return. `dispatch` routes the event for the loop of
// `running` (null for a loop without a window) and answers the result (-1
// ends that loop); `deliverTo` hands it to one object (null: the
// application). Except for UEvent, events are static objects that their
// source refills; receivers never free them.
class Event {
 public:
  virtual ~Event() = default;
  virtual int dispatch(Window* running) = 0;
  virtual int deliverTo(VObject* object) = 0;

 protected:
  // Offers the event to the focused object and each container up to and
  // including its window; the first non-zero answer.
  int walkFocusChain();
};

class KeyboardEvent : public Event {
 public:
  int dispatch(Window* running) override;
  int deliverTo(VObject* object) override;

  uint16_t key = 0;
  uint16_t shift = 0;  // Shift, Ctrl and Alt bits (platform/terminal_keys.h)
  char32_t text = 0;   // a typed character that is not ASCII, else 0
};

class MouseEvent : public Event {
 public:
  using Receiver = int (VObject::*)(MouseEvent& event);

  // The twelve button kinds are 4 * button + transition (button 0 left,
  // 1 right, 2 middle; transition 0 down, 1 up, 2 click, 3 double click).
  enum Kind { kMove = 12, kInspect = 13 };

  MouseEvent(int kind, const char* name, Receiver receiver)
      : kind(kind), name(name), receiverOperation(receiver) {}

  int dispatch(Window* running) override;
  int deliverTo(VObject* object) override;

  bool isButtonKind() const { return kind < 12; }

  const int kind;
  const char* const name;
  const Receiver receiverOperation;
  int16_t x = 0;  // absolute cells when polled; window-relative while dispatched
  int16_t y = 0;
  uint16_t buttons = 0;  // bit 0 left, 1 right, 2 middle; bit 3 inspect
};

// Ctrl-Break was pressed.
class InterruptEvent : public Event {
 public:
  int dispatch(Window* running) override;
  int deliverTo(VObject* object) override;
};

class CriticalErrorEvent : public Event {
 public:
  int dispatch(Window* running) override;
  int deliverTo(VObject* object) override;

  // "Hardware error : Drive %c : Code %04x\n%s" with the drive, the code
  // and the text for the error code (12, "General error", beyond the table).
  std::string message() const;

  char drive = '?';
  uint16_t code = 0;
  uint16_t error = 0;
};

// A posted command, dispatched after the events of the sources before the
// queue; it deletes itself after its command ran. The command is not
// deleted by the event: posted commands dispose of themselves (the close
// command does).
class UEvent : public Event {
 public:
  explicit UEvent(Command* command) : command(command) {}
  int dispatch(Window* running) override;
  int deliverTo(VObject*) override { return 0; }

  Command* command;
};

// Appends a UEvent for the command to the posted-event queue.
void post(Command* command);

}  // namespace tavik

#endif  // TAVIK_UI_EVENT_H_
