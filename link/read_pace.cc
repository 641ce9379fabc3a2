/*
 * Works out how long a connection may wait for bytes. The limits come from the defaults or from
 * the environment; beginItem() and arrived() keep the start time and byte count from which
 * waitLimit() derives the deadline. The times passed to one ReadPace must come from the same
 * clock.
 */
#include "link/read_pace.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "common/decimal_number.h"

namespace tavik {
namespace {

// A day: more than any real limit, small enough that sums cannot overflow.
constexpr uint64_t kMaxLimit = 24ull * 3600 * 1000;

}  // namespace

std::optional<PaceLimits> parsePaceLimits(std::string_view text) {
  uint64_t values[3] = {};
  for (int i = 0; i < 3; ++i) {
    // The last field has no colon after it and runs to the end of the text. "300:400:10240" is cut
    // after 300, then after 400, which leaves 10240.
    std::size_t colon = i < 2 ? text.find(':') : text.size();
    if (colon == std::string_view::npos) return std::nullopt;
    std::optional<uint64_t> value = parseDecimal(text.substr(0, colon), kMaxLimit);
    if (!value) return std::nullopt;
    values[i] = *value;
    text.remove_prefix(std::min(text.size(), colon + 1));
  }
  // An idle limit of 0 would give up every wait at once. A rate of 0 is accepted and turns the
  // slow-item rule off.
  if (values[0] == 0) return std::nullopt;
  PaceLimits limits;
  limits.idleMilliseconds = static_cast<int64_t>(values[0]);
  limits.slowMilliseconds = static_cast<int64_t>(values[1]);
  limits.minBytesPerSecond = static_cast<int64_t>(values[2]);
  return limits;
}

PaceLimits paceLimitsFromEnvironment() {
  const char* text = std::getenv("TAVIK_READ_PACE");
  std::optional<PaceLimits> limits = text ? parsePaceLimits(text) : std::nullopt;
  return limits ? *limits : PaceLimits{};
}

void ReadPace::beginItem(uint64_t bytesAtHand, int64_t now) {
  inItem_ = true;
  itemStarted_ = bytesAtHand > 0;
  itemStart_ = now;
  itemBytes_ = bytesAtHand;
}

void ReadPace::arrived(uint64_t count, int64_t now) {
  if (!inItem_ || count == 0) return;
  if (!itemStarted_) {
    itemStarted_ = true;
    itemStart_ = now;
  }
  itemBytes_ += count;
}

int64_t ReadPace::waitLimit(int64_t now) const {
  int64_t limit = limits_.idleMilliseconds;
  if (inItem_ && itemStarted_ && limits_.minBytesPerSecond > 0) {
    // The item is too slow from the moment its average falls below the
    // rate, but never before the grace time is over.
    const uint64_t earned = itemBytes_ * 1000 / static_cast<uint64_t>(limits_.minBytesPerSecond);
    // With the default limits, 10,240,000 bytes earn 1,000 seconds, more than the grace time of
    // 600. At 950 seconds 50 are left, which is below the idle limit of 120 and so becomes the
    // wait. The cap keeps the sum below from overflowing.
    const int64_t allowed =
        std::max<int64_t>(limits_.slowMilliseconds,
                          static_cast<int64_t>(std::min<uint64_t>(earned, kMaxLimit * 1000)));
    limit = std::min(limit, itemStart_ + allowed - now);
  }
  return std::max<int64_t>(limit, 0);
}

int64_t monotonicMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace tavik
