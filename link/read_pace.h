#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavik {

// How long a server may keep us waiting.
struct PaceLimits {
  // No byte at all for this long gives the connection up.
  int64_t idleMilliseconds = 120 * 1000;
  // An item (an article, a mail message) not complete this long after its
  // first byte arrived is given up once less than minBytesPerSecond has come
  // on average since that byte: a large item on a fair line goes on, a
  // trickle does not.
  int64_t slowMilliseconds = 600 * 1000;
  int64_t minBytesPerSecond = 10 * 1024;
};

// Test-only: the environment variable TAVIK_READ_PACE, in the manner of
// TAVIK_FAULTS, replaces the limits so that the tests of a stalling or
// trickling server run in milliseconds:
//   idle:slow:rate      e.g. "300:400:10240"
// (milliseconds, milliseconds, bytes a second). Nothing when it is not set
// or malformed.
std::optional<PaceLimits> parsePaceLimits(std::string_view text);
PaceLimits paceLimitsFromEnvironment();

// The deadline rules of one connection. Times are milliseconds of a
// monotonic clock, passed in, so the rules can be tested without waiting.
// The reader of the connection asks waitLimit before each wait for bytes and
// says what arrived; the consumer of the bytes says where an item begins and
// ends. What arrives while an item is read counts for it, even bytes of the
// next one read ahead: the rate is that of the line, not of the item.
class ReadPace {
 public:
  explicit ReadPace(PaceLimits limits = {}) : limits_(limits) {}
  const PaceLimits& limits() const { return limits_; }

  // An item begins. Its clock starts now when some of it is already at hand
  // (read ahead with what came before), else when bytes next arrive.
  void beginItem(uint64_t bytesAtHand, int64_t now);
  void endItem() { inItem_ = false; }
  // count bytes arrived from the peer.
  void arrived(uint64_t count, int64_t now);

  // How long a wait for bytes that begins now may last; 0 when the
  // connection is to be given up at once.
  int64_t waitLimit(int64_t now) const;

 private:
  PaceLimits limits_;
  bool inItem_ = false;
  bool itemStarted_ = false;
  int64_t itemStart_ = 0;
  uint64_t itemBytes_ = 0;
};

// Milliseconds of the monotonic clock.
int64_t monotonicMilliseconds();

}  // namespace tavik
