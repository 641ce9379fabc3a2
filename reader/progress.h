#pragma once

#include <cstdint>
#include <string_view>

namespace tavik {

// Where long loads report how far they are; the window layer shows it as a
// progress window, tests and benchmarks ignore it.
class Progress {
 public:
  virtual ~Progress();
  virtual void start(std::string_view title, int32_t range);
  virtual void advance(int32_t value);
  virtual void finish();
};

// A Progress that shows nothing.
Progress& noProgress();

}  // namespace tavik
