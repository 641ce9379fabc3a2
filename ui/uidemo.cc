// A small program on the text UI framework: overlapping framed windows with
// fields that Tab and Shift+Tab walk, a dialog (Enter), and a status line
// naming every key and mouse event. Ctrl-Q ends it; Ctrl-C asks first; F11
// and F12 stop it through fatal and assertFailure (the terminal must come
// back from those too).

#include <cstdio>
#include <string>

#include "common/fatal.h"
#include "platform/terminal_keys.h"
#include "ui/application.h"
#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/colour_set.h"
#include "ui/frame_objects.h"
#include "ui/framed_window.h"
#include "ui/key_names.h"
#include "ui/screen.h"
#include "ui/text.h"

namespace tavik {
namespace {

Text* g_keyLine = nullptr;
Text* g_mouseLine = nullptr;
bool g_quit = false;

std::string shiftText(uint16_t shift) {
  std::string s;
  if (shift & (kShiftLeft | kShiftRight)) s += " Shift";
  if (shift & kShiftCtrl) s += " Ctrl";
  if (shift & kShiftAlt) s += " Alt";
  return s;
}

void showMouse(const MouseEvent& event, const VObject* on) {
  char buffer[120];
  std::snprintf(buffer, sizeof buffer, "Mouse: %s at %d,%d on %s", event.name, event.x, event.y,
                on->name().c_str());
  g_mouseLine->setText(buffer);
}

// Runs the demo dialog.
void openDialog() {
  HCluster* content = new HCluster(
      {new MultiLineText("A dialog.\nO.K. or Esc closes it."), new Space(1, 1),
       new ButtonVCluster({new FramedButton("~O.K.", nullptr, 0, FramedButton::kAccept, true),
                           new FramedButton("~Cancel", nullptr, kKeyEsc, FramedButton::kCancel)},
                          "Buttons", kAlignHExpand | kAlignVExpand | 0x40)},
      "Content", kAlignHExpand | kAlignVExpand);
  Dialog* dialog = new Dialog(content, "Dialog");
  int result = dialog->execute();
  g_keyLine->setText(result == 0 ? "Dialog: accepted" : "Dialog: cancelled");
}

// A field that takes the focus and reports what reaches it.
class Probe : public ActiveObject {
 public:
  explicit Probe(std::string name) : ActiveObject(18, 1, std::move(name)) {
    state |= kStateTabStop | kStateShowFocus;
  }

  int minWidth() override { return 18; }

  void draw(const Rectangle& r) override {
    VObject::draw(r);
    window->writeText(name(), colourIndex(), bounds.left + 1, bounds.top);
  }

  int keypress(KeyboardEvent& event) override {
    std::string text = std::string("Key: ") + keyName(event.key) + shiftText(event.shift) +
                       " in " + window->name() + "/" + name();
    g_keyLine->setText(text);
    switch (event.key) {
      case kKeyTab:
      case kKeyBackTab:
        return 0;  // the window moves the focus
      case kKeyEnter:
        openDialog();
        return 1;
      case 0x11:  // Ctrl-Q
        g_quit = true;
        return -1;
      case kKeyF11:
        std::fprintf(stderr, "uidemo: written while the screen was up\n");
        fatal("uidemo: fatal stop requested");
      case kKeyF12:
        assertFailure("F12 pressed", "uidemo", __LINE__);
    }
    return 1;
  }

  int handle(MouseEvent& event) override {
    showMouse(event, this);
    if (event.kind == 0) {
      application->toFront(window);
      setfocus(1);
    }
    return 1;
  }
};

class DemoWindow : public FramedWindow {
 public:
  DemoWindow(std::string name, int x, int y)
      : FramedWindow(new VCluster({new Probe("alpha"), new Probe("beta"), new Probe("gamma")},
                                  "Fields", kAlignHExpand | kAlignTop),
                     std::move(name)) {
    moveBy(x - bounds.left, y - bounds.top);
  }

  int handle(MouseEvent& event) override {
    // Positions reaching the window itself are absolute.
    showMouse(event, this);
    if (event.kind == 0) application->toFront(this);
    return 1;
  }
};

int run() {
  Application app;
  ColorSet desktopColours = {{0x70, 0x78, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70}};
  int width = screen->bounds.width();
  int height = screen->bounds.height();
  g_keyLine = new Text(std::string(width - 2, ' '), "KeyLine");
  g_mouseLine = new Text(std::string(width - 2, ' '), "MouseLine");
  Text* help = new Text("Tab/Shift+Tab: next field  Enter: dialog  Ctrl-Q: quit  Ctrl-C: break",
                        "Help");
  Window* desktop =
      new Window(0, 0, width - 1, height - 1, nullptr, desktopColours, "Desktop");
  desktop->add(help);
  desktop->add(g_keyLine);
  desktop->add(g_mouseLine);
  help->moveBy(1, height - 3);
  g_keyLine->moveBy(1, height - 2);
  g_mouseLine->moveBy(1, height - 1);
  app.add(desktop);
  app.add(new DemoWindow("One", 2, 1));
  app.add(new DemoWindow("Two", 14, 4));
  app.add(new DemoWindow("Three", 26, 7));
  while (!g_quit) {
    if (app.run(nullptr) == -1 && !g_quit) continue;
    break;
  }
  return 0;
}

}  // namespace
}  // namespace tavik

int main() { return tavik::run(); }
