/*
 * Counts nested guards so that the first puts one blank window over the reader and the last
 * removes it, and hands the terminal to a program between suspend and resume.
 */
#include "reader/child_screen.h"

#include "ui/application.h"
#include "ui/colour_set.h"
#include "ui/screen.h"
#include "ui/window.h"

namespace tavik {
namespace {

int g_guards = 0;
Window* g_window = nullptr;

}  // namespace

ChildScreen::ChildScreen() {
  // Counted before the other tests, so each release has its match even when no window was made.
  if (g_guards++ > 0 || application == nullptr || screen == nullptr) return;
  const Rectangle& all = screen->bounds;
  g_window = new Window(all.left, all.top, all.right, all.bottom, nullptr, ColorDefault, "Window");
  application->add(g_window);
  g_window->paint();
  g_window->setCursor(0, 0);
}

ChildScreen::~ChildScreen() {
  if (--g_guards > 0 || g_window == nullptr) return;
  delete g_window;  // leaves the stack; what it covered repaints
  g_window = nullptr;
}

Window* ChildScreen::window() { return g_window; }

int runSuspended(const std::function<int()>& program) {
  if (application == nullptr) return program();
  application->suspend();
  int result = program();
  application->resume();
  return result;
}

}  // namespace tavik
