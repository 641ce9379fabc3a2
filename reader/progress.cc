/*
 * Base reporter whose calls do nothing, plus one shared instance for callers without a display.
 */
#include "reader/progress.h"

namespace tavik {

Progress::~Progress() = default;
void Progress::start(std::string_view, int32_t) {}
void Progress::advance(int32_t) {}
void Progress::finish() {}

Progress& noProgress() {
  static Progress none;
  return none;
}

}  // namespace tavik
