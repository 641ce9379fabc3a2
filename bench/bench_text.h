#pragma once

// Helpers the reader's benchmarks share to build their test files.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/file.h"

namespace tavik::bench {

// Writes text to path, or ends the benchmark.
inline void writeText(const std::string& path, const std::string& text) {
  std::unique_ptr<File> file = File::open(path, "wb");
  if (!file || !file->write(text) || !file->close()) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

// Digits as consonants: a subject fingerprint only sees consonants.
inline std::string consonantNumber(int n) {
  std::string text;
  do {
    text += "bcdfghjklm"[n % 10];
    n /= 10;
  } while (n > 0);
  return text;
}

}  // namespace tavik::bench
