#include "reader/progress_window.h"

#include <string>

#include "ui/application.h"
#include "ui/cluster.h"
#include "ui/colour_set.h"
#include "ui/popup_window.h"
#include "ui/progress_bar.h"
#include "ui/screen.h"
#include "ui/window.h"

namespace tavik {

ProgressWindow::~ProgressWindow() { finish(); }

void ProgressWindow::start(std::string_view title, int32_t range) {
  finish();
  if (application == nullptr || screen == nullptr) return;
  std::string name(title);
  bar_ = new ProgressBar(range);
  VCluster* frame = new VCluster({bar_}, name, kAlignHExpand | kAlignVExpand, kFrameSingle | kFrameTitle);
  // Centred by alignment, so that a resize during the load centres it
  // again.
  window_ = new SingleChildWindow(frame, kAlignHCenter | kAlignVCenter, ColorDefault, name);
  application->add(window_);
  // Nothing else paints while the load runs.
  window_->paint();
  screen->flush();
}

void ProgressWindow::advance(int32_t value) {
  if (bar_ == nullptr) return;
  // The loop does not run during the load: a new terminal size is taken
  // here (everything is repainted at it).
  application->followTerminalSize();
  bar_->setValue(value);
}

void ProgressWindow::finish() {
  if (window_ == nullptr) return;
  application->remove(window_);
  delete window_;
  window_ = nullptr;
  bar_ = nullptr;
}

}  // namespace tavik
