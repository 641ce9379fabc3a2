// libFuzzer program for fuzzMimeMessage (fuzz/fuzz_entries.h).

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz/fuzz_entries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // libFuzzer reports on stderr, so standard output can be dropped without losing its messages.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tavik::fuzz::fuzzMimeMessage(data, size);
  // Zero lets libFuzzer keep the input in its corpus.
  return 0;
}
