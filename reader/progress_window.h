#pragma once

#include <cstdint>
#include <string_view>

#include "reader/progress.h"

namespace tavik {

class ProgressBar;
class SingleChildWindow;

// Progress shown on the screen while the program is busy: a window named
// by the title whose content is a single frame with the title around a
// progress bar of the range. The bar paints itself as it fills (the event
// loop does not run meanwhile); finish, or the end of the object, takes
// the window away. Without an application it shows nothing.
class ProgressWindow : public Progress {
 public:
  ProgressWindow() = default;
  ~ProgressWindow() override;
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  void start(std::string_view title, int32_t range) override;
  void advance(int32_t value) override;
  void finish() override;

  bool shown() const { return window_ != nullptr; }

 private:
  SingleChildWindow* window_ = nullptr;
  ProgressBar* bar_ = nullptr;
};

}  // namespace tavik
