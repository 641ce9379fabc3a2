// A small program on the text UI framework: a menu bar (F9, Alt+F/O/H),
// overlapping framed windows with fields that Tab and Shift+Tab walk, a
// dialog (Enter), a dialog holding every kind of control, a file-name field
// with its file list, and a status line naming every key and mouse event.
// Ctrl-Q or File/Exit ends it; Ctrl-C asks first; F11 and F12 stop it
// through fatal and assertFailure (the terminal must come back from those
// too).

#include <cstdio>
#include <string>

#include "common/fatal.h"
#include "platform/terminal_keys.h"
#include "ui/application.h"
#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/colour_set.h"
#include "ui/edit_cluster.h"
#include "ui/edit_field.h"
#include "ui/file_name_field.h"
#include "ui/frame_objects.h"
#include "ui/framed_window.h"
#include "ui/key_names.h"
#include "ui/menu_bar.h"
#include "ui/numeric_field.h"
#include "ui/progress_bar.h"
#include "ui/radio_group.h"
#include "ui/screen.h"
#include "ui/standard_dialogs.h"
#include "ui/text.h"

namespace tavik {
namespace {

// Both lines are created in run before the event loop starts; the handlers write to them without a
// null test.
Text* g_keyLine = nullptr;
Text* g_mouseLine = nullptr;
// Tells a wanted exit from any other -1 that the event loop returns.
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
  // snprintf cuts the text to 119 characters, and setText then cuts or pads it to the length of
  // the line.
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
  // Returns when the dialog is closed, with 0 for accepted, as ask also expects.
  int result = dialog->execute();
  g_keyLine->setText(result == 0 ? "Dialog: accepted" : "Dialog: cancelled");
}

// What the controls dialog edits.
struct Settings {
  // Room for 20 characters and the terminating zero; the EditField in controlsDialog is given the
  // same 20.
  char name[21] = "tavik";
  int16_t count = 12;
  std::string file;
  uint16_t flags = 1;
  int16_t colour = 0;
  int16_t beep = 0;
} g_settings;

// Steps its progress bar.
struct StepCommand : Command {
  explicit StepCommand(ProgressBar* bar) : bar(bar) {}
  int execute(const std::string&) override {
    // The value isn't capped at the total, but filledCells caps what is shown. At 20 cells and
    // total 40 a step of 10 fills 5 cells, so four steps fill the bar and a fifth changes nothing
    // on it.
    bar->setValue(bar->value() + 10);
    return 1;
  }
  ProgressBar* bar;
};

int controlsDialog(const std::string&) {
  // The controls get pointers into this global, so what they point to outlives the dialog.
  Settings& s = g_settings;
  EditCluster* fields = new EditCluster(
      {new EditField(s.name, 20, "Name"), new NumericField(&s.count, 10, 99, "Count"),
       new FileNameField(&s.file, "File", true, kListFiles | kListDirectories, 60)});
  CheckBox* wrap = new CheckBox("~Wrap lines", &s.flags, 1);
  CheckBox* sign = new CheckBox("~Sign", &s.flags, 2);
  // The check boxes and the radio group are placed outside the edit cluster, so they are added to
  // its links by hand. O.K. and Reload are given this same list.
  fields->links.add(wrap);
  fields->links.add(sign);
  RadioGroup* colour = new RadioGroup(&s.colour, {"~Red", "~Green", "~Blue"}, "Colour");
  fields->links.add(colour);
  ProgressBar* bar = new ProgressBar(40, "Progress");
  ButtonVCluster* boxes =
      new ButtonVCluster({wrap, sign}, "Options", kAlignLeft | kAlignTop | kClusterTabStop,
                         kFrameSingle | kFrameTitle);
  // Built after fields, because two of the buttons take the address of its links.
  ButtonVCluster* buttons = new ButtonVCluster(
      {new FramedButton("~O.K.", nullptr, 0, FramedButton::kValidatingAccept, true,
                        &fields->links),
       new FramedButton("~Cancel", nullptr, kKeyEsc, FramedButton::kCancel),
       new FramedButton("~Reload", nullptr, 0, FramedButton::kReload, false, &fields->links),
       new FramedButton("S~tep", new StepCommand(bar), 0)},
      "Buttons", kAlignHExpand | kAlignTop | kClusterTabStop);
  HCluster* content = new HCluster(
      {new VCluster({fields, new HCluster({boxes, colour}, "Choices", kAlignLeft | kAlignTop),
                     new Text("Progress:"), bar},
                    "Left", kAlignLeft | kAlignTop),
       new Space(1, 1), buttons},
      "Content", kAlignHExpand | kAlignVExpand);
  Dialog* dialog = new Dialog(content, "Controls");
  if (dialog->execute() == 0) {
    char buffer[160];
    // A long file name is cut so that the whole text stays within 159 characters; setText then
    // fits it to the line.
    std::snprintf(buffer, sizeof buffer, "Controls: name=%s count=%d flags=%d colour=%d file=%s",
                  s.name, s.count, s.flags, s.colour, s.file.c_str());
    g_keyLine->setText(buffer);
  } else {
    g_keyLine->setText("Controls: cancelled");
  }
  return 1;
}

int openFileDialog(const std::string&) {
  // Static, so the field's pointer stays valid and the path keeps its value from one call to the
  // next.
  static std::string path;
  EditCluster* fields =
      new EditCluster({new FileNameField(&path, "File", false, kListFiles | kListDirectories, 200)});
  ButtonVCluster* buttons = new ButtonVCluster(
      {new FramedButton("~O.K.", nullptr, 0, FramedButton::kValidatingAccept, true,
                        &fields->links),
       new FramedButton("~Cancel", nullptr, kKeyEsc, FramedButton::kCancel)},
      "Buttons", kAlignHExpand | kAlignTop | kClusterTabStop);
  fields->fields->child(0)->setWidth(40);
  Dialog* dialog = new Dialog(new HCluster({fields, new Space(1, 1), buttons}, "Content",
                                           kAlignHExpand | kAlignVExpand),
                              "Open file");
  // The path is reported on acceptance alone; after a cancel the key line keeps its text.
  if (dialog->execute() == 0) g_keyLine->setText("Open: " + path);
  return 1;
}

int quitCommand(const std::string&) {
  // The flag is needed besides the -1, because run starts the event loop again after a -1 without
  // it.
  g_quit = true;
  return -1;
}

int aboutCommand(const std::string&) {
  messageBox("uidemo\nThe text UI framework at work.", ColorDefault);
  return 1;
}

MenuBar* buildMenuBar() {
  // The Exit entry is given 0x11, the code Probe::keypress handles as Ctrl-Q. Both ways set g_quit
  // and return -1.
  return new MenuBar(
      kKeyF9,
      {new MenuTitle("~File", kHotLetterKey,
                     {new MenuEntry("~Controls dialog ...", controlsDialog),
                      new MenuEntry("~Open file ...", openFileDialog),
                      new MenuEntry("e~Xit", quitCommand, 0x11)}),
       new MenuTitle("~Options", kHotLetterKey, {new CheckEntry("~Beep", &g_settings.beep, 0, new Command)}),
       new MenuTitle("~Help", kHotLetterKey, {new MenuEntry("~About ...", aboutCommand)})});
}

// A field that takes the focus and reports what reaches it.
class Probe : public ActiveObject {
 public:
  explicit Probe(std::string name) : ActiveObject(18, 1, std::move(name)) {
    state |= kStateTabStop | kStateShowFocus;
  }

  int minWidth() override { return 18; }

  void draw(const Rectangle& r) override {
    // The base draws first so that the name lands on top of it, one cell in from the left side.
    VObject::draw(r);
    window->writeText(name(), colourIndex(), bounds.left + 1, bounds.top);
  }

  // Returns 0 to pass a key on, 1 when it is used up and -1 to leave the event loop. Codes below
  // 256 that no case handles are used up, so ordinary characters stop here, while higher ones are
  // passed on.
  int keypress(KeyboardEvent& event) override {
    std::string text = std::string("Key: ") + keyName(event.key) + shiftText(event.shift) +
                       " in " + window->name() + "/" + name();
    // Set before the switch, so keys handled there are named too. After Enter, openDialog replaces
    // this text with the dialog's result.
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
        // Written while the terminal is still in use by the screen, to show what becomes of such
        // output when the program stops. fatal ends the program, so control doesn't run on into
        // the F12 case.
        std::fprintf(stderr, "uidemo: written while the screen was up\n");
        fatal("uidemo: fatal stop requested");
      case kKeyF12:
        assertFailure("F12 pressed", "uidemo", __LINE__);
    }
    // The menu bar's keys are hot keys of the desktop.
    return event.key < 256 ? 1 : 0;
  }

  int handle(MouseEvent& event) override {
    // Comes first, so events that go on to the inspector are reported as well.
    showMouse(event, this);
    // Alt + click opens the inspector, as on every object.
    if (event.kind == MouseEvent::kInspect) return inspect(event);
    if (event.kind == 0) {
      // The window is raised first, so the field takes the focus in a window that is already in
      // front.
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
    // Moves by the difference, so the corner ends at x, y wherever the base constructor put it:
    // from left 10 to x 2 is a move of -8.
    moveBy(x - bounds.left, y - bounds.top);
  }

  int handle(MouseEvent& event) override {
    // Positions reaching the window itself are absolute.
    showMouse(event, this);
    if (event.kind == MouseEvent::kInspect) return inspect(event);
    // Unlike Probe::handle, this raises the window without setting the focus itself.
    if (event.kind == 0) application->toFront(this);
    return 1;
  }
};

int run() {
  // Must come first: screen, read just below for the size, is there while an Application exists.
  Application app;
  ColorSet desktopColours = {{0x70, 0x78, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70}};
  int width = screen->bounds.width();
  int height = screen->bounds.height();
  // The blanks fix the length that setText keeps to later: 78 cells on an 80-column screen, which
  // leaves one column free at each side once the line is moved by 1.
  g_keyLine = new Text(std::string(width - 2, ' '), "KeyLine");
  g_mouseLine = new Text(std::string(width - 2, ' '), "MouseLine");
  Text* help = new Text("Tab/Shift+Tab: next field  Enter: dialog  Ctrl-Q: quit  Ctrl-C: break",
                        "Help");
  Window* desktop =
      new Window(0, 0, width - 1, height - 1, nullptr, desktopColours, "Desktop");
  MenuBar* bar = buildMenuBar();
  desktop->add(bar);
  // The bar is aligned within row 0 across the full width.
  bar->align(kAlignHExpand | kAlignTop, Rectangle(0, 0, width - 1, 0));
  desktop->add(help);
  desktop->add(g_keyLine);
  desktop->add(g_mouseLine);
  // On 25 rows the three texts move down by 22, 23 and 24, so they take one row each, with the
  // mouse line last.
  help->moveBy(1, height - 3);
  g_keyLine->moveBy(1, height - 2);
  g_mouseLine->moveBy(1, height - 1);
  app.add(desktop);
  // The windows start 12 columns and 3 rows apart. A Probe alone is 18 cells wide, so neighbours
  // overlap.
  app.add(new DemoWindow("One", 2, 1));
  app.add(new DemoWindow("Two", 14, 4));
  app.add(new DemoWindow("Three", 26, 7));
  while (!g_quit) {
    // A -1 without g_quit starts the event loop again. Any other result, or g_quit being set,
    // leaves the loop and ends the program.
    if (app.run(nullptr) == -1 && !g_quit) continue;
    break;
  }
  return 0;
}

}  // namespace
}  // namespace tavik

int main() { return tavik::run(); }
