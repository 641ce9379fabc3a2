/*
 * Keeps the stack of windows, front window first, and runs the loop that feeds them events. The
 * loop takes waiting events first, paints dirty windows one at a time while there are none, and
 * flushes the screen and waits only when both have run out. Adding and removing windows keeps the
 * focus, the modal window and the mouse capture in step with the stack. Changes of the terminal,
 * such as a new size or a stop and continue, are picked up at the start of each turn and end in a
 * full redraw.
 */
#include "ui/application.h"

#include <cstdlib>

#include "common/fatal.h"
#include "platform/terminal_device.h"
#include "platform/terminal_keys.h"
#include "ui/colour_set.h"
#include "ui/event_source.h"
#include "ui/mouse_source.h"
#include "ui/screen.h"
#include "ui/standard_dialogs.h"
#include "ui/window.h"

namespace tavik {

// The one running application: set by the constructor, which refuses a second instance, and
// cleared by the destructor.
Application* application = nullptr;

namespace {

// The mouse repeats this often while captured with repeat.
constexpr int kRepeatMs = 10;

}  // namespace

Application::Application() {
  if (application != nullptr) assertFailure("application == 0", "APPLIC", __LINE__);
  screen = new Screen;
  if (!screen->ok()) assertFailure("screen", "APPLIC", __LINE__);
  application = this;
  // The colour sets are global and have to be chosen before a window is drawn with them.
  if (!screen->colour) useMonochromeColorSets();
  eventSources().installAll();
}

Application::~Application() {
  if (application == nullptr) assertFailure("application", "APPLIC", __LINE__);
  // The help windows use the help file: they go first.
  while (windows.count() > 0) delete windows.at(0);
  delete helpFile;
  helpFile = nullptr;
  // Events still queued are dropped while the application pointer is valid; the sources are then
  // uninstalled before the screen they work beside is deleted.
  eventSources().queue.clear();
  application = nullptr;
  eventSources().uninstallAll();
  delete screen;
  screen = nullptr;
}

Window* Application::topWindow() const { return windows.at(0); }

void Application::add(Window* window) {
  // A window already inside the screen keeps its place; only one that sticks out is moved or
  // resized.
  if (!screen->bounds.encloses(window->bounds)) window->fitOnScreen(screen->bounds);
  windows.remove(window);  // a window is in the stack once
  windows.prepend(window);
  // The window pointers are set before the focus, because focusTo compares them to tell whether
  // the focus changes windows.
  window->setWindow(window);
  window->setfocus(1);
  window->setcFlag(kControlDirty);
}

void Application::addModal(Window* window) {
  add(window);
  // The interrupted modal window is kept for later: with A modal, adding B stores A, and removing
  // B makes A modal again. Adding the current modal window again stores nothing.
  if (modal != nullptr && modal != window) modalStack_.push_back(modal);
  modal = window;
}

void Application::remove(Window* window) {
  if (!windows.remove(window)) return;
  // A waiting modal window may leave out of turn; left in this list, it would be made modal again
  // after it had gone.
  std::erase(modalStack_, window);
  if (modal == window) {
    modal = nullptr;
    if (!modalStack_.empty()) {
      modal = modalStack_.back();
      modalStack_.pop_back();
    }
  }
  if (VObject* captured = capturedObject()) {
    if (captured->window == window) release(captured);
  }
  if (focus != nullptr && focus->window == window) {
    // Cleared before the window is told, so focus no longer points into it while resetfocus runs.
    focus = nullptr;
    window->resetfocus();
  }
  // What the window covered shows the screen background until the windows
  // below repaint their part of it.
  Rectangle area = window->bounds;
  if (area.intersects(screen->bounds)) {
    area.intersect(screen->bounds);
    screen->fill(area, ColorDefault[0], ' ');
  }
  for (int i = 0; i < windows.count(); ++i) windows.at(i)->invalidate(window->bounds);
}

void Application::toFront(Window* window) {
  if (topWindow() == window) {
    window->setcFlag(kControlDirty);
    return;
  }
  remove(window);
  add(window);
}

// Removing it first also erases it from the waiting modal windows, so it cannot be listed there
// and be current too.
void Application::makeModal(Window* window) {
  remove(window);
  addModal(window);
}

void Application::focusTo(VObject* object) {
  if (focus != nullptr && focus != object) {
    focus->resetfocus();
    // Checked again because resetfocus can close a window, as a popup does on losing the focus,
    // and remove then clears focus. The old window is told only when the focus really goes to
    // another window.
    if (focus != nullptr && (object == nullptr || focus->window != object->window) &&
        focus->window != nullptr)
      focus->window->resetfocus();
  }
  focus = object;
}

Window* Application::nextDirtyWindow() const {
  for (int i = 0; i < windows.count(); ++i) {
    Window* w = windows.at(i);
    if (w->control & kControlRepaint) return w;
  }
  return nullptr;
}

// Returns -1 when an event asks to end the loop or the input has run out, otherwise the last
// event's answer once the stack is empty. After the input has run out, a new call returns at once
// without adding its window.
int Application::run(Window* window) {
  if (inputExhausted_) return -1;
  if (window != nullptr) addModal(window);
  EventSourceList& sources = eventSources();
  InputBackend* input = inputBackend();
  int result = 0;
  while (windows.count() > 0) {
    followTerminal();
    // Following the terminal can run the end request's callback, so the stack is checked again
    // before its top is used.
    if (windows.count() == 0) break;
    Window* top = topWindow();
    if (focus == nullptr && !(top->control & kControlFocus)) top->setfocus(1);
    Event* event = sources.poll();
    // Polling after each painted window lets new input interrupt a long repaint.
    while (event == nullptr) {
      Window* dirty = nextDirtyWindow();
      if (dirty == nullptr) break;
      dirty->paint();
      event = sources.poll();
    }
    if (event == nullptr) {
      // Idle: show what was painted, then wait for input instead of
      // polling again at once.
      screen->flush();
      bool repeat = capturedObject() != nullptr && captureRepeats();
      InputBackend::WaitResult waited = input->wait(repeat ? kRepeatMs : -1);
      if (waited == InputBackend::kExhausted) {
        inputExhausted_ = true;
        return -1;
      }
      // Back to the start of the turn, so that a resize or stop that ended the wait is seen before
      // the next event.
      if (!repeat) continue;
      event = sources.poll();
      if (event == nullptr) {
        // A timeout with the mouse still captured stands in for a move, which makes a held button
        // repeat about every 10 ms.
        if (waited == InputBackend::kTimeout && capturedObject() != nullptr)
          sources.mouse->moveEvent()->dispatch(window);
        continue;
      }
    }
    result = event->dispatch(window);
    if (result == -1) break;
  }
  return result;
}

void Application::redraw(const Rectangle& r) {
  if (!r.intersects(screen->bounds)) return;
  Rectangle area = r;
  area.intersect(screen->bounds);
  screen->fill(area, ColorDefault[0], ' ');
  for (int i = 0; i < windows.count(); ++i) {
    Window* w = windows.at(i);
    if (!w->bounds.intersects(area)) continue;
    // A wholly dirty window is painted in full. One with parts outstanding gets this area added,
    // so a single paint covers both. A clean one draws just the area.
    if (w->control & kControlDirty) {
      w->paint();
    } else if (w->control & (kControlChild | kControlPartial)) {
      w->invalidate(area);
      w->paint();
    } else {
      w->draw(area);
    }
  }
}

int Application::helpKeys(KeyboardEvent& event) {
  if (helpFile == nullptr) return 0;
  const char* topic = nullptr;
  switch (event.key) {
    case kKeyF1: break;
    case kKeyF9: topic = "Keys help"; break;
    case kKeyShiftF10: topic = "Help for help"; break;
    default: return 0;
  }
  // F1 has no topic and goes to the index, as does a topic the help file cannot show.
  if (topic == nullptr || !helpFile->showTopic(topic)) helpFile->showIndex();
  return 1;
}

int Application::windowHotkeys(KeyboardEvent& event) {
  for (int i = 0; i < windows.count(); ++i) {
    Window* w = windows.at(i);
    if (int r = w->hotkey(event)) return r;
    // The modal window is still asked, but those behind it get no hot keys.
    if (w == modal) break;
  }
  return 0;
}

int Application::confirmBreak(InterruptEvent&) {
  // The question handles events itself, so another Ctrl-C can arrive while it is open; that one is
  // swallowed instead of opening a second question.
  if (confirming_) return 1;
  confirming_ = true;
  bool yes = ask("Ctrl-C pressed\n\nPlease confirm you\nwish to abandon\nthe application",
                 "~Yes", "~No", ColorAlert);
  confirming_ = false;
  if (yes) quit(0);
  return 1;
}

int Application::showCriticalError(CriticalErrorEvent& event) {
  // An error raised while the message is up is answered without stacking another box.
  if (showingError_) return 1;
  showingError_ = true;
  messageBox(event.message(), ColorAlert);
  showingError_ = false;
  return 1;
}

void Application::quit(int status) { std::exit(status); }

void Application::endRequested() {
  // The callback goes first, because quit normally does not return.
  if (onEndRequest) onEndRequest();
  quit(0);
}

// Input stops before the screen is given up; resume goes the other way round and lays the windows
// out again even if the size is unchanged.
void Application::suspend() {
  eventSources().uninstallAll();
  screen->suspend();
}

void Application::resume() {
  screen->resume();
  eventSources().installAll();
  screenResized();
}

void Application::followTerminal() {
  InputBackend* input = inputBackend();
  // Each take call also clears its request. One request is handled per call, and the rest wait for
  // the next turn.
  if (input->takeEndRequest()) {
    endRequested();
    return;
  }
  if (input->takeStopRequest()) {
    stopProgram();
    return;
  }
  if (input->takeContinued()) {
    // Stopped from outside: the terminal may be in any mode now.
    suspend();
    resume();
    return;
  }
  followTerminalSize();
}

bool Application::followTerminalSize() {
  if (!screen->followSize()) return false;
  screenResized();
  return true;
}

void Application::screenResized() {
  const Rectangle s = screen->bounds;
  // Lower windows first: a popup follows the object it hangs below.
  for (int i = windows.count() - 1; i >= 0; --i) windows.at(i)->relayout(s);
  redraw(s);
  screen->flush();
}

void Application::stopProgram() {
  suspend();
  InputBackend* input = inputBackend();
  input->stopProcess();
  // Execution comes back here when the process is continued. Dropping that notice keeps
  // followTerminal from suspending and resuming a second time.
  input->takeContinued();
  resume();
}

int Application::unusedKey(KeyboardEvent& event) {
  if (event.key != kKeyCtrlZ) return 0;
  stopProgram();
  return 1;
}

}  // namespace tavik
