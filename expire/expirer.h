#pragma once

#include "common/settings.h"

namespace tavik {

// tavexpir: removes old articles from the group files and their indexes,
// prunes the history file and, when asked, cuts the transport's history.
class Expirer {
 public:
  explicit Expirer(Settings& settings) : settings_(settings) {}

  // The whole program after the banner; returns the exit code. Usage errors
  // and fatal errors end the process.
  int run(int argc, char** argv);

 private:
  Settings& settings_;
};

}  // namespace tavik
