/*
 * Chooses how a test run loses its power, hands the choice to the program in one environment entry
 * and later reads the outcome from a marker file. The choice follows from the call number alone,
 * so the same number repeats it. root must end in a slash, as file names are appended directly.
 */
#include "tests/support/power_loss.h"

#include <cstdio>

#include "tests/support/temp_dir.h"

namespace tavik::testing {

PowerLoss powerLossAt(long call) {
  // Five kinds against two ways of writing: each pair comes every ten calls.
  static const PowerLoss kKinds[] = {{0, "all", "revert", 0},
                                     {0, "last", "revert", 0},
                                     {0, "all", "keep", 0},
                                     {0, "mixed", "mixed", 1},
                                     {0, "torn", "mixed", 1}};
  // Call 7 takes entry 2, all data lost but names kept, and being odd runs without writer threads.
  PowerLoss loss = kKinds[static_cast<std::size_t>(call) % (sizeof kKinds / sizeof kKinds[0])];
  loss.call = call;
  loss.threads = call % 2 == 0;
  // A seed of 1 in the table only marks the random kinds; call 3 gets 23757.
  if (loss.seed != 0) loss.seed = static_cast<uint32_t>(call * 7919);
  return loss;
}

std::pair<std::string, std::string> powerLossEnvironment(const std::string& root,
                                                         const PowerLoss& loss) {
  return {"TAVIK_CRASH", std::to_string(loss.call) + ":" + loss.data + ":" + loss.names + ":" +
                             std::to_string(loss.seed) + ":" + (loss.threads ? "threads" : "inline") +
                             ":" + root + "crash-stash:" + root +
                             "crash-fired"};
}

std::string powerLossOutcome(const std::string& root) {
  const std::string marker = root + "crash-fired";
  if (!fileExists(marker)) return "";
  std::string outcome = readFile(marker);
  // Removed so that the next run in this root cannot be credited with an old outcome.
  std::remove(marker.c_str());
  return outcome;
}

std::string describe(const PowerLoss& loss) {
  return "power lost at call " + std::to_string(loss.call) + " (data " + loss.data + ", names " +
         loss.names + ", seed " + std::to_string(loss.seed) +
         (loss.threads ? ", writer threads)" : ", no writer threads)");
}

}  // namespace tavik::testing
