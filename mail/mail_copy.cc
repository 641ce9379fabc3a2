#include "mail/mail_copy.h"

#include <cstring>
#include <string>
#include <vector>

#include "newsbase/index_entry.h"
#include "platform/file.h"
#include "mail/mail_boundary.h"

namespace tavik {
namespace {

constexpr std::size_t kCopyBuffer = 16384;
// The end test looks at this much of a message's end: enough for the last
// line of any separator or "From " line.
constexpr int64_t kTailWindow = 1024;

// Where the copy stops: before the boundary line the end test finds in the
// message's last bytes.
int64_t copyEnd(File& in, int64_t from, int64_t end, const EndTest& endTest) {
  const int64_t tailStart = end - from > kTailWindow ? end - kTailWindow : from;
  std::string tail(static_cast<std::size_t>(end - tailStart), '\0');
  if (!in.seek(tailStart)) return -1;
  tail.resize(in.read(tail.data(), tail.size()));
  const int32_t boundary = endTest(tail);
  if (boundary < 0) return end;
  // A "line" at the window's edge is one only when a line end comes before.
  if (boundary == 0 && tailStart != from && (!in.seek(tailStart - 1) || in.getChar() != '\n')) return end;
  return tailStart + boundary;
}

// Header distances after a quoted line grow by one for each quote before
// them.
struct Positions {
  explicit Positions(IndexEntry* entry) : entry(entry) {
    if (entry == nullptr) return;
    original[0] = entry->subjectPos;
    original[1] = entry->messageIdPos;
    original[2] = entry->referencesPos;
    original[3] = entry->fromPos;
  }
  void quotedAt(int64_t oldOffset) {
    if (entry == nullptr) return;
    uint16_t* fields[4] = {&entry->subjectPos, &entry->messageIdPos, &entry->referencesPos, &entry->fromPos};
    for (int i = 0; i < 4; ++i) {
      if (original[i] != 0 && original[i] > oldOffset && *fields[i] < 0xffff) ++*fields[i];
    }
  }
  IndexEntry* entry;
  uint16_t original[4] = {};
};

}  // namespace

int64_t copyMailText(File& in, int64_t from, int64_t end, File& out, const EndTest& endTest,
                     std::string_view startOfHeader, bool keepFirstLine, IndexEntry* positions) {
  const int64_t stop = copyEnd(in, from, end, endTest);
  if (stop < 0 || !in.seek(from)) return -1;
  const std::size_t keep = startOfHeader.size();
  std::vector<char> buffer(kCopyBuffer + keep);
  int64_t remaining = stop - from;
  std::size_t have = 0;
  bool lineStart = true;
  bool firstLine = keepFirstLine;
  int64_t written = 0;
  int64_t quotes = 0;
  Positions moved(positions);
  while (remaining > 0 || have > 0) {
    const std::size_t want = static_cast<std::size_t>(
        std::min<int64_t>(remaining, static_cast<int64_t>(kCopyBuffer - have)));
    if (want > 0) {
      const std::size_t got = in.read(buffer.data() + have, want);
      if (got != want) return -1;
      have += got;
      remaining -= static_cast<int64_t>(got);
    }
    // Bytes kept back so that a line start near the buffer's end can be
    // compared with the whole of startOfHeader.
    const bool last = remaining == 0;
    const std::size_t limit = last ? have : have - keep;
    std::size_t at = 0;
    std::size_t segment = 0;
    while (at < limit) {
      if (lineStart) {
        lineStart = false;
        if (!firstLine && keep > 0 && have - at >= keep &&
            std::memcmp(buffer.data() + at, startOfHeader.data(), keep) == 0) {
          if (!out.write(buffer.data() + segment, at - segment) || !out.write(">", 1)) return -1;
          written += static_cast<int64_t>(at - segment) + 1;
          moved.quotedAt(written - 1 - quotes);
          ++quotes;
          segment = at;
        }
        firstLine = false;
      }
      const void* lineEnd = std::memchr(buffer.data() + at, '\n', limit - at);
      if (lineEnd == nullptr) {
        at = limit;
        break;
      }
      at = static_cast<std::size_t>(static_cast<const char*>(lineEnd) - buffer.data()) + 1;
      lineStart = true;
    }
    if (!out.write(buffer.data() + segment, at - segment)) return -1;
    written += static_cast<int64_t>(at - segment);
    std::memmove(buffer.data(), buffer.data() + at, have - at);
    have -= at;
    if (last && have == 0) break;
  }
  if (!out.write(MailBoundary::kSeparatorLine)) return -1;
  written += static_cast<int64_t>(MailBoundary::kSeparatorLine.size());
  return out.error() ? -1 : written;
}

}  // namespace tavik
