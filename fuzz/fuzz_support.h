#pragma once

// What every fuzz entry shares: a scratch directory on a fast file system, a
// fatal handler that gives control back to the entry, input split into parts,
// and a check that stops the run loudly when a promise of the file formats is
// broken.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavik::fuzz {

// Thrown by the fuzz fatal handler. A fatal stop is an expected ending for
// hostile input (the programs stop with a message); unwinding instead of
// exiting runs the destructors, so the next input starts clean.
struct FatalStop {
  std::string message;
};

// Installs the throwing fatal handler and the open-failure reporter that
// goes through fatal. Idempotent.
void installFatalHandler();

// Runs body; false when it ended in a fatal stop (whose message goes to
// *message when given).
template <typename Body>
bool runUntilFatal(Body&& body, std::string* message = nullptr) {
  installFatalHandler();
  try {
    body();
    return true;
  } catch (const FatalStop& stop) {
    if (message) *message = stop.message;
    return false;
  }
}

// A broken promise: prints what and aborts, so the fuzzer keeps the input.
[[noreturn]] void broken(const std::string& what);
#define TAVIK_FUZZ_CHECK(condition, what) \
  ((condition) ? static_cast<void>(0) : ::tavik::fuzz::broken(std::string(what) + ": " #condition))

// A directory private to this process, created on first use (under
// /dev/shm when it exists, else TMPDIR or /tmp) and removed at exit. Ends
// in "/".
const std::string& scratchRoot();

void writeWholeFile(const std::string& path, std::string_view bytes);
std::string readWholeFile(const std::string& path);
bool fileExists(const std::string& path);
void makeDirectory(const std::string& path);
void removeFile(const std::string& path);

// The input cut at every "\n--8<--\n" into exactly count parts (the last one
// takes the rest; missing parts are empty).
constexpr std::string_view kPartSeparator = "\n--8<--\n";
std::vector<std::string_view> splitParts(std::string_view input, std::size_t count);

// Takes the first bytes of an input as parameters.
class InputReader {
 public:
  InputReader(const uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}
  uint8_t byte() {
    if (rest_.empty()) return 0;
    uint8_t value = static_cast<uint8_t>(rest_[0]);
    rest_.remove_prefix(1);
    return value;
  }
  uint16_t word() { return static_cast<uint16_t>(byte() | byte() << 8); }
  uint32_t dword() { return word() | static_cast<uint32_t>(word()) << 16; }
  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
};

}  // namespace tavik::fuzz
