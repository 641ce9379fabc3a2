#pragma once

#include <functional>

namespace tavik {

class Window;

// A guard around the plain full-screen window "Window" that stands in front
// of the reader while child programs (the shell, user programs) run. The
// first guard shows it, blank with the cursor at its top-left cell; further
// guards only count; releasing the last removes and deletes it, so the
// reader's windows are painted again. Needs the application.
class ChildScreen {
 public:
  ChildScreen();
  ~ChildScreen();
  ChildScreen(const ChildScreen&) = delete;
  ChildScreen& operator=(const ChildScreen&) = delete;

  // The window while a guard is held, else null.
  static Window* window();
};

// Runs `program` with the application suspended (the terminal given back in
// its normal state), then takes the screen back at the terminal's size
// then. Callers hold a ChildScreen around it. Answers what program answered.
int runSuspended(const std::function<int()>& program);

}  // namespace tavik
