#ifndef TAVIK_UI_APPLICATION_H_
#define TAVIK_UI_APPLICATION_H_

#include <functional>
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

  // Around a child program: the event sources and the screen are given
  // back, then taken again; `resume` follows the size the terminal has by
  // then and repaints everything.
  void suspend();
  void resume();

  // What the terminal did behind the program's back, answered; the loops
  // call it before every poll. An end request ends the program
  // (endRequested) from whatever loop it is in. A stop request stops the
  // program (the terminal given back meanwhile); a continue after an
  // outside stop takes the terminal again; a new size lays the windows out
  // again. Each ends in a full repaint.
  void followTerminal();
  // Only the size (while a load runs outside the loop and a progress window
  // is up). True when it changed.
  bool followTerminalSize();
  // Every window laid out again for the screen's bounds, and everything
  // repainted now.
  void screenResized();
  // Ctrl-Z: the terminal goes back to normal, the program stops until it is
  // continued, then takes the terminal again.
  void stopProgram();

  // The virtual operations.
  virtual int run(Window* window);
  virtual void redraw(const Rectangle& r);
  virtual int helpKeys(KeyboardEvent& event);
  virtual int windowHotkeys(KeyboardEvent& event);
  virtual int confirmBreak(InterruptEvent& event);
  // A key that nobody used: Ctrl-Z (unless bound) stops the program.
  virtual int unusedKey(KeyboardEvent& event);
  virtual int showCriticalError(CriticalErrorEvent& event);
  // Ends the program after a confirmed Ctrl-C (std::exit; tests
  // override it).
  virtual void quit(int status);
  // Someone asked the program to end (SIGTERM, SIGHUP, the terminal gone, in
  // a program that catches them): onEndRequest when set (it saves and ends
  // the program), else quit(0).
  virtual void endRequested();
  std::function<void()> onEndRequest;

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
