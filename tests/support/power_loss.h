#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace tavik::testing {

// How a run of a program loses its power (see platform/crash_simulation.h):
// at its Nth call, or right after it ended when it makes fewer.
struct PowerLoss {
  long call = 1;
  const char* data = "all";     // "all", "last", "torn" or "mixed"
  const char* names = "revert";  // "revert", "keep" or "mixed"
  uint32_t seed = 0;
  bool threads = true;  // written from writer threads, else by the program itself
};

// The kinds of loss a loop goes through, one after another by call number,
// so that every call meets each kind over a few neighbours: every file
// loses all it did not sync, or only its last write, with the names not
// synced lost or kept; every file keeps half of its last write; and files
// and directories chosen at random. Every
// other call the program writes without its writer threads, which gives
// other calls in another order.
PowerLoss powerLossAt(long call);

// The exit code of a program whose power went at the chosen call.
constexpr int kPowerLost = 99;

// The environment entry that makes a program in installation root lose its
// power as told; the stash and the marker live in root.
std::pair<std::string, std::string> powerLossEnvironment(const std::string& root,
                                                         const PowerLoss& loss);

// What became of it: "call" (the power went at the chosen call), "exit"
// (the program ended first and lost it afterwards) or "" (neither: it was
// not picked up). Reads and removes the marker.
std::string powerLossOutcome(const std::string& root);

// A description for SCOPED_TRACE.
std::string describe(const PowerLoss& loss);

}  // namespace tavik::testing
