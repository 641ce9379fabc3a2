#ifndef TAVIK_UI_BUTTON_H_
#define TAVIK_UI_BUTTON_H_

#include <cstdint>
#include <initializer_list>
#include <string>

#include "ui/cluster.h"
#include "ui/field_link.h"
#include "ui/vobject.h"

namespace tavik {

class Command;
class ButtonVCluster;

// A button: a "~" label with its hot letter, an optional shortcut key, and
// the selected bit (state bit 4) that pressing sets. It shows its focus.
class Button : public ActiveObject {
 public:
  Button(int width, int height, std::string label, int key, bool selected);

  // Refused (0) when disabled; else sets the selected bit, repaints, tells
  // the button group and answers 1.
  virtual int setpressed();
  // setpressed, then the button's action; the selected bit is cleared again
  // and the action's answer returned.
  virtual int press();
  // What pressing does; the base answers 1.
  virtual int action() { return 1; }

  int keypress(KeyboardEvent& event) override;
  int hotkey(KeyboardEvent& event) override;
  int leftdown(MouseEvent& event) override;
  int leftup(MouseEvent& event) override;
  int move(MouseEvent& event) override;
  int minWidth() override { return width_; }
  int minHeight() override { return height_; }
  std::string describe(const char* label = nullptr) override;
  std::string nameText() const override { return "Button" + ActiveObject::nameText(); }

  const std::string& label() const { return name(); }
  int key;
  int hot;
  ButtonVCluster* buttonGroup = nullptr;

 private:
  int width_;
  int height_;
  bool held_ = false;
};

// A one-line button that owns a command, executed with the button's name.
class CommandButton : public Button {
 public:
  CommandButton(std::string label, Command* command, int key = 0);
  CommandButton(int width, int height, std::string label, Command* command, int key);
  ~CommandButton() override;
  int action() override;
  void draw(const Rectangle& r) override;

  Command* command;
};

// A command button three lines high in a frame: Double while it is its
// window's default object, else Single. It becomes the default object when
// it takes the focus. Accept and cancel buttons call their window's accept
// or cancel after a command that answered non-zero (a dialog closes). A
// validating accept button first checks every field of its link list and
// stores them all; when a check fails (or it has no list) nothing else
// happens and it answers 0. A reload button reloads every field of its list
// before its command runs. The list is not owned.
class FramedButton : public CommandButton {
 public:
  enum Kind { kPlain, kAccept, kCancel, kValidatingAccept, kReload };
  FramedButton(std::string label, Command* command, int key, Kind kind = kPlain,
               bool isDefault = false, FieldLinkList* links = nullptr);
  int action() override;
  void draw(const Rectangle& r) override;
  void setWindow(Window* window) override;
  int setfocus(int tab) override;

  Kind kind;
  FieldLinkList* links;

 private:
  bool makeDefault_;
};

// A box "X" (selected) or "-" and the label, bound to the bits of `mask` in
// a 16-bit variable: selected means (variable & mask) == mask. Space toggles
// it (Enter is left to the window); the variable changes only on store.
class CheckBox : public Button, public FieldLink {
 public:
  CheckBox(std::string label, uint16_t* variable, uint16_t mask, int key = 0);
  int press() override;
  int keypress(KeyboardEvent& event) override;
  void draw(const Rectangle& r) override;

  int check() override { return 1; }
  void reload() override;
  int store() override;
  VObject* controlOf() override { return this; }

  uint16_t* variable;
  uint16_t mask;
};

// One choice of a radio group: 0Ah when selected, 07h when not, then the
// label. It presses itself when it takes the focus, so the arrow keys of
// its group move the selection.
class RadioButton : public Button {
 public:
  explicit RadioButton(std::string label, int key = 0);
  int press() override;
  int setfocus(int tab) override;
  int keypress(KeyboardEvent& event) override;
  void draw(const Rectangle& r) override;
};

// A column of buttons, which it also keeps as its button group (membership
// only: several may be selected); a key below 256 pressed inside presses the
// button whose hot letter it is, then gives that button the focus.
class ButtonVCluster : public VCluster {
 public:
  ButtonVCluster(std::initializer_list<Button*> buttons, std::string name = "ButtonVCluster",
                 uint16_t alignment = 0, uint16_t frame = 0);
  int keypress(KeyboardEvent& event) override;

  // Adds a button to the column and the group.
  void addButton(Button* button);
  // A member was pressed (setpressed).
  virtual void buttonPressed(Button*) {}
};

}  // namespace tavik

#endif  // TAVIK_UI_BUTTON_H_
