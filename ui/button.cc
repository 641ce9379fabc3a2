/*
 * Turns Enter, shortcut keys, hot letters and mouse clicks into a call of press, which the kinds
 * of button override to act once, toggle or stay selected. A plain press runs setpressed, then
 * action, then clears the selected bit; a framed button's action adds the field checks and the
 * closing of its window. Handlers mark a change with kControlDirty and leave the painting to draw.
 * A click is spread over leftdown, move and leftup, which held_ ties together.
 */
#include "ui/button.h"

#include <cctype>

#include "platform/terminal_keys.h"
#include "ui/command.h"
#include "ui/label_text.h"
#include "ui/mouse_source.h"
#include "ui/window.h"

namespace tavik {

Button::Button(int width, int height, std::string label, int key, bool selected)
    : ActiveObject(width, height, std::move(label)), key(key), width_(width), height_(height) {
  // Read from name() because label has already been moved into the base.
  hot = hotLetter(name());
  state |= kStateShowFocus;
  if (selected) state |= kStateSelected;
}

int Button::setpressed() {
  if (state & kStateDisabled) return 0;
  state |= kStateSelected;
  setcFlag(kControlDirty);
  if (buttonGroup != nullptr) buttonGroup->buttonPressed(this);
  return 1;
}

int Button::press() {
  if (!setpressed()) return 0;
  int result = action();
  state &= ~kStateSelected;
  setcFlag(kControlDirty);
  return result;
}

int Button::keypress(KeyboardEvent& event) {
  if (event.key == kKeyEnter || event.key == kKeyCtrlJ) {
    state |= kStateHighlighted;
    setcFlag(kControlDirty);
    int result = press();
    state &= ~kStateHighlighted;
    setcFlag(kControlDirty);
    // The key counts as used even when the action answered 0, for example after a failed field
    // check.
    return result != 0 ? result : 1;
  }
  return ActiveObject::keypress(event);
}

int Button::hotkey(KeyboardEvent& event) {
  // A key of 0 means no shortcut, so an event whose key is 0 must not match it.
  if (key == 0 || event.key != key || (state & kStateDisabled)) return 0;
  int result = press();
  return result != 0 ? result : 1;
}

// A disabled button uses up the click but leaves held_ false, so the move and leftup that follow
// are passed over. Otherwise the capture lets the drag be followed outside the bounds.
int Button::leftdown(MouseEvent&) {
  if (state & kStateDisabled) return 1;
  held_ = true;
  state |= kStateHighlighted;
  setcFlag(kControlDirty);
  capture(this, false);
  return 1;
}

int Button::move(MouseEvent& event) {
  if (!held_) return 0;
  bool inside = bounds.contains(Point(event.x, event.y));
  // The highlight flips only when the pointer crosses the edge, so moving about inside asks for no
  // repaint. Dragging out and back in lights it again.
  if (inside != hasState(kStateHighlighted)) {
    state ^= kStateHighlighted;
    setcFlag(kControlDirty);
  }
  return 1;
}

int Button::leftup(MouseEvent& event) {
  if (!held_) return 0;
  // The hold and the capture end before press, because the action may run a command that must not
  // find the mouse still tied to this button.
  held_ = false;
  release(this);
  bool over = bounds.contains(Point(event.x, event.y)) && hasState(kStateHighlighted);
  state &= ~kStateHighlighted;
  setcFlag(kControlDirty);
  // Letting go outside cancels the click: the focus stays where it was and nothing is pressed.
  if (!over) return 1;
  setfocus(1);
  int result = press();
  return result != 0 ? result : 1;
}

std::string Button::describe(const char* label) {
  return ActiveObject::describe(label != nullptr ? label : "Button ");
}

CommandButton::CommandButton(std::string label, Command* command, int key)
    : Button(labelWidth(label), 1, label, key, false), command(command) {}

CommandButton::CommandButton(int width, int height, std::string label, Command* command, int key)
    : Button(width, height, std::move(label), key, false), command(command) {}

CommandButton::~CommandButton() { delete command; }

int CommandButton::action() {
  // Having no command counts as success, so an accept or cancel button without one still goes on
  // to its window.
  if (command == nullptr) return 1;
  return executeCommand(command, name());
}

void CommandButton::draw(const Rectangle& r) {
  VObject::draw(r);
  drawLabel(window, name(), colourIndex(), bounds.left, bounds.top);
}

// The frame takes two columns and two rows: a label 6 wide gives a button 8 by 3, with the text
// one cell in from the corner.
FramedButton::FramedButton(std::string label, Command* command, int key, Kind kind, bool isDefault,
                           FieldLinkList* links)
    : CommandButton(labelWidth(label) + 2, 3, label, command, key),
      kind(kind),
      links(links),
      makeDefault_(isDefault) {}

int FramedButton::action() {
  switch (kind) {
    case kPlain:
      return CommandButton::action();
    case kReload:
      if (links != nullptr) links->reloadAll();
      return CommandButton::action();
    case kValidatingAccept:
      // Nothing is stored unless every field passed its check.
      if (links == nullptr || !links->checkAll() || !links->storeAll()) return 0;
      break;
    case kAccept:
    case kCancel:
      break;
  }
  // A command that answers 0 keeps the window from being accepted or cancelled. The window's own
  // answer is reduced to 0 or 1.
  int result = CommandButton::action();
  if (result == 0 || window == nullptr) return result;
  return (kind == kCancel ? window->cancel() : window->accept()) != 0;
}

void FramedButton::draw(const Rectangle& r) {
  VObject::draw(r);
  if (!r.intersects(bounds)) return;
  Rectangle clip = r;
  clip.intersect(bounds);
  uint16_t style = (state & kStateDefault) ? kFrameDouble : kFrameSingle;
  window->drawFrame(bounds, clip, colourIndex(), style, "");
  drawLabel(window, name(), colourIndex(), bounds.left + 1, bounds.top + 1);
}

// No window is known at construction, so the wish to be the default waits in makeDefault_ until
// one is set.
void FramedButton::setWindow(Window* w) {
  CommandButton::setWindow(w);
  if (makeDefault_ && w != nullptr && w->defaultObject != this) w->setDefault(this);
}

int FramedButton::setfocus(int tab) {
  int r = CommandButton::setfocus(tab);
  if (r && window != nullptr && window->defaultObject != this) window->setDefault(this);
  return r;
}

CheckBox::CheckBox(std::string label, uint16_t* variable, uint16_t mask, int key)
    : Button(labelWidth(label) + 2, 1, label, key, false), variable(variable), mask(mask) {
  reload();
}

// Calls neither setpressed nor action, so the toggled bit stays and no button group is told.
// Clicks and the shortcut key also arrive here, through the handlers of Button.
int CheckBox::press() {
  if (hasState(kStateDisabled)) return 0;
  state ^= kStateSelected;
  setcFlag(kControlDirty);
  return 1;
}

// Enter is left to the window (its default button).
int CheckBox::keypress(KeyboardEvent& event) {
  if (event.key == ' ') {
    press();
    return 1;
  }
  // Goes past Button::keypress, which would press the box on Enter.
  return ActiveObject::keypress(event);
}

void CheckBox::draw(const Rectangle& r) {
  VObject::draw(r);
  window->writeText(hasState(kStateSelected) ? "X" : "-", 1, colourIndex(), bounds.left,
                    bounds.top);
  drawLabel(window, name(), colourIndex(), bounds.left + 2, bounds.top);
}

void CheckBox::reload() {
  // Every bit of the mask must be set: with variable 0x0B and mask 0x06 the box is off, as only
  // 0x02 is present. Storing it off then gives 0x09, storing it on gives 0x0F; bits outside the
  // mask are kept.
  bool on = variable != nullptr && (*variable & mask) == mask;
  if (on != hasState(kStateSelected)) {
    state ^= kStateSelected;
    setcFlag(kControlDirty);
  }
}

int CheckBox::store() {
  if (variable == nullptr) return 1;
  if (hasState(kStateSelected))
    *variable |= mask;
  else
    *variable &= ~mask;
  return 1;
}

RadioButton::RadioButton(std::string label, int key)
    : Button(labelWidth(label) + 2, 1, label, key, false) {}

// Leaves the selected bit set and runs no action. Other buttons are not cleared here; the group
// only hears of the press through buttonPressed.
int RadioButton::press() { return setpressed(); }

int RadioButton::setfocus(int tab) {
  int r = Button::setfocus(tab);
  // The test keeps the group from being told again when this choice is already selected.
  if (r && !hasState(kStateSelected)) setpressed();
  return r;
}

int RadioButton::keypress(KeyboardEvent& event) {
  if (event.key == ' ') {
    press();
    return 1;
  }
  return ActiveObject::keypress(event);
}

void RadioButton::draw(const Rectangle& r) {
  VObject::draw(r);
  const char mark = hasState(kStateSelected) ? '\x0a' : '\x07';
  window->writeText(&mark, 1, colourIndex(), bounds.left, bounds.top);
  drawLabel(window, name(), colourIndex(), bounds.left + 2, bounds.top);
}

// The base gets an empty list because it would add the buttons without setting buttonGroup. Its
// own arrange then saw no children, so the layout is done again here.
ButtonVCluster::ButtonVCluster(std::initializer_list<Button*> buttons, std::string name,
                               uint16_t alignment, uint16_t frame)
    : VCluster({}, std::move(name), alignment, frame) {
  for (Button* b : buttons) addButton(b);
  arrange(true);
}

void ButtonVCluster::addButton(Button* b) {
  b->buttonGroup = this;
  add(b);
}

int ButtonVCluster::keypress(KeyboardEvent& event) {
  // The limits also keep toupper within the values it accepts.
  if (event.key > 0 && event.key < 256) {
    int letter = std::toupper(event.key);
    for (int i = 0; i < count(); ++i) {
      // The cast relies on every child being a Button, so members must come in through addButton.
      Button* b = static_cast<Button*>(child(i));
      if (b->hot != 0 && b->hot == letter) {
        int result = b->press();
        b->setfocus(0);
        return result != 0 ? result : 1;
      }
    }
  }
  return VCluster::keypress(event);
}

}  // namespace tavik
