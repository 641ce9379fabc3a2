#ifndef TAVIK_UI_PROGRESS_BAR_H_
#define TAVIK_UI_PROGRESS_BAR_H_

#include <cstdint>
#include <string>

#include "ui/vobject.h"

namespace tavik {

// A bar that fills as a value goes from 0 to its total: one cell per
// total / width units, so a total smaller than the width (or 0) never
// fills. It is at least min(total, 20) wide and at most min(total, screen
// width).
class ProgressBar : public VObject {
 public:
  explicit ProgressBar(int32_t total, std::string name = "ProgressBar");

  // Negative values count as 0. When the number of filled cells changes,
  // the bar is painted at once (the program is busy: the event loop does
  // not run meanwhile).
  void setValue(int32_t value);
  int32_t value() const { return value_; }
  int filledCells() const;

  int minWidth() override;
  int maxWidth() override;
  void draw(const Rectangle& r) override;

  const int32_t total;

 private:
  int32_t value_ = 0;
};

}  // namespace tavik

#endif  // TAVIK_UI_PROGRESS_BAR_H_
