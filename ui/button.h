#ifndef TAVIK_UI_BUTTON_H_
#define TAVIK_UI_BUTTON_H_

#include <cstdint>
#include <initializer_list>
#include <string>

#include "ui/cluster.h"
#include "ui/vobject.h"

namespace tavik {

class Command;
class ButtonVCluster;

// A button: a "~" label with its hot letter, an optional shortcut key, and
// the selected bit (state bit 4) that pressing sets. It shows its focus.
class Button : public ActiveObject {
 public:
  Button(int width, int height, std::string label, int key, bool selected);

  // Refused (0) when disabled; else sets the selected bit, repaints and
  // answers 1.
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
// it takes the focus. Accept and cancel buttons close their window after a
// command that answered non-zero.
class FramedButton : public CommandButton {
 public:
  enum Kind { kPlain, kAccept, kCancel };
  FramedButton(std::string label, Command* command, int key, Kind kind = kPlain,
               bool isDefault = false);
  int action() override;
  void draw(const Rectangle& r) override;
  void setWindow(Window* window) override;
  int setfocus(int tab) override;

  Kind kind;

 private:
  bool makeDefault_;
};

// A column of buttons; a key below 256 pressed inside presses the button
// whose hot letter it is, then gives that button the focus.
class ButtonVCluster : public VCluster {
 public:
  ButtonVCluster(std::initializer_list<Button*> buttons, std::string name = "ButtonVCluster",
                 uint16_t alignment = 0, uint16_t frame = 0);
  int keypress(KeyboardEvent& event) override;
};

}  // namespace tavik

#endif  // TAVIK_UI_BUTTON_H_
