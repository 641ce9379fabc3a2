#ifndef TAVIK_UI_APPLICATION_H_
#define TAVIK_UI_APPLICATION_H_

#include <string>
#include <vector>

#include "common/collection.h"
#include "ui/event.h"
#include "ui/rectangle.h"
#include "ui/window.h"

namespace tavik {


// What the help keys open (the help system plugs in here).
class HelpViewer {
 public:
  virtual ~HelpViewer() = default;
  virtual void showIndex() = 0;
  // False when there is no topic of that title.
  virtual bool showTopic(const std::string& title) = 0;
};

// The one application: the stack of windows (topmost first), the keyboard
// focus, the event loop with its modal loops, and the program-wide keys. It
// opens the screen and installs the event sources while it lives.
//
// Tests drive it through the in-memory backend (platform/terminal_memory.h):
// install the backend with useTerminalDevices before constructing the
// application, script the input, and call run; every loop ends (answering
// -1) once the script is used up.
class Application {
 public:
  Application();
  virtual ~Application();

  void add(Window* window);
  void addModal(Window* window);
  void remove(Window* window);
  void toFront(Window* window);
  void makeModal(Window* window);
  void focusTo(VObject* object);

  // Idle-time repaint of one window: the topmost with D, C or partial.
  Window* nextDirtyWindow() const;
  // True when `window` is in the stack.
  bool holds(const Window* window) const { return windows.indexOf(window) >= 0; }
  Window* topWindow() const;

  void suspend();
  void resume();

  // The virtual operations.
  virtual int run(Window* window);
  virtual void redraw(const Rectangle& r);
  virtual int helpKeys(KeyboardEvent& event);
  virtual int windowHotkeys(KeyboardEvent& event);
  virtual int confirmBreak(InterruptEvent& event);
  virtual int showCriticalError(CriticalErrorEvent& event);
  // Ends the program after a confirmed Ctrl-Break (std::exit; tests
  // override it).
  virtual void quit(int status);

  // True once a scripted input has run out: every loop then ends.
  bool inputExhausted() const { return inputExhausted_; }

  LCollectionOf<Window> windows;  // topmost first
  Window* modal = nullptr;
  VObject* focus = nullptr;
  HelpViewer* helpFile = nullptr;  // owned; deleted with the application

 private:
  // The windows that were modal before the current one, innermost last: a
  // nested dialog's window gives the modality back when it leaves.
  std::vector<Window*> modalStack_;
  bool confirming_ = false;
  bool showingError_ = false;
  bool inputExhausted_ = false;
};

// The one application, or null.
extern Application* application;

}  // namespace tavik

#endif  // TAVIK_UI_APPLICATION_H_
