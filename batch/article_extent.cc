// Where an article of a batch ends: its count (bytes other than carriage
// returns), the lines it runs on with past a wrong count, or the first
// "#! rnews" line of the articles a count too large swallowed.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "batch/unbatcher.h"
#include "platform/file.h"

namespace tavik {
namespace {

constexpr std::size_t kBatchLineLimit = 511;
constexpr std::size_t kPieceLimit = 64 * 1024;
constexpr std::size_t kRnewsLength = 8;  // "#! rnews"
constexpr const char* kModeNames[] = {"", "Rawchar", "Character", "Line"};
// A body may quote batch lines; checking where each would lead reads the
// rest of the batch, so only the first few of one article are tried.
constexpr std::size_t kChainChecksPerArticle = 8;

bool startsWithLineEnd(const std::string& line) {
  return !line.empty() && (line[0] == '\r' || line[0] == '\n');
}

long rnewsCount(const std::string& line) {
  long length = -1;
  std::string number = line.substr(kRnewsLength);
  if (std::sscanf(number.c_str(), "%ld", &length) != 1) return -1;
  return length;
}

// Consumes count bytes other than carriage returns; false at the end of
// the file before that.
bool skipCounted(File& batch, long count) {
  char buffer[16384];
  while (count > 0) {
    std::size_t want = count < static_cast<long>(sizeof buffer) ? static_cast<std::size_t>(count)
                                                                : sizeof buffer;
    std::size_t got = batch.read(buffer, want);
    if (got == 0) return false;
    for (std::size_t i = 0; i < got; ++i) {
      if (buffer[i] != '\r') --count;
    }
  }
  return true;
}

}  // namespace

void Unbatcher::reportCountWrong(CopyMode mode) const {
  std::fprintf(stderr, "%s count wrong in article %s in %s\n", kModeNames[mode],
               messageId_.found() ? messageId_.value().c_str() : "",
               newsgroups_.found() ? newsgroups_.value().c_str() : "");
}

bool Unbatcher::isRnewsAt(File& batch, const char* buffer, std::size_t size, std::size_t i,
                          int64_t bufferStart) {
  if (i + kRnewsLength <= size) {
    return rnews_.compare(std::string_view(buffer + i, kRnewsLength));
  }
  // Across the end of what was read: look in the file, then come back.
  std::string head(kRnewsLength, '\0');
  const int64_t back = batch.tell();
  bool found = batch.seek(bufferStart + static_cast<int64_t>(i)) &&
               batch.read(head.data(), kRnewsLength) == kRnewsLength && rnews_.compare(head);
  batch.seek(back);
  return found;
}

bool Unbatcher::endsAtBatchLine(File& batch, int64_t at) {
  if (!batch.seek(at)) return false;
  std::string line;
  while (batch.readLine(line, kBatchLineLimit)) {
    if (!startsWithLineEnd(line)) return rnews_.compare(line);
  }
  return !batch.error();
}

bool Unbatcher::chainsToEnd(File& batch, int64_t from) {
  if (!batch.seek(from)) return false;
  // Every batch line a chain passes through leads on as the chain does:
  // remembered, so a hostile batch of many wrong counts is read a bounded
  // number of times, not once per article.
  std::vector<int64_t> passed;
  auto settle = [&](bool result) {
    for (int64_t at : passed) chainResults_[at] = result;
    return result;
  };
  std::string line;
  for (;;) {
    const int64_t at = batch.tell();
    if (!batch.readLine(line, kBatchLineLimit)) return settle(!batch.error());
    if (startsWithLineEnd(line)) continue;
    if (!rnews_.compare(line)) return settle(false);
    auto known = chainResults_.find(at);
    if (known != chainResults_.end()) return settle(known->second);
    passed.push_back(at);
    long count = rnewsCount(line);
    if (count <= 0 || !skipCounted(batch, count)) return settle(false);
  }
}

Unbatcher::Extent Unbatcher::measureArticle(File& batch, int64_t articleStart, int32_t count) {
  Extent extent;
  std::string piece;
  bool complete = true;
  char lastByte = '\n';
  CopyMode mode = kHeaderOnly;
  if (count > 0) {
    mode = kCharacter;
    batch.seek(articleStart);
    int64_t remaining = count;
    // Line starts inside the counted extent that may be batch lines, in
    // case the count is wrong; the first line of the article is none.
    std::vector<int64_t> inside;
    bool lineStartNext = false;
    int64_t at = articleStart;
    static char buffer[kPieceLimit];
    while (remaining > 0) {
      // Every byte counts at most once, so reading remaining bytes never
      // reads past the counted extent.
      const std::size_t want =
          static_cast<std::size_t>(std::min<int64_t>(remaining, sizeof buffer));
      const std::size_t got = batch.read(buffer, want);
      if (got == 0) {
        // A count that took the carriage returns in is not short.
        extent.shortOfCount = at - articleStart < count;
        break;
      }
      std::size_t used = got;
      std::size_t counted = 0;
      for (std::size_t i = 0; i < got; ++i) {
        if (buffer[i] != '\r' && ++counted == static_cast<std::size_t>(remaining)) {
          used = i + 1;
          break;
        }
      }
      for (std::size_t i = 0; i < used && inside.size() < kChainChecksPerArticle; ++i) {
        if (lineStartNext && isRnewsAt(batch, buffer, got, i, at)) inside.push_back(at + i);
        lineStartNext = buffer[i] == '\n';
      }
      remaining -= static_cast<int64_t>(counted);
      lastByte = buffer[used - 1];
      at += static_cast<int64_t>(used);
      if (used < got) batch.seek(at);
    }
    extent.counted = count - remaining;
    const int64_t countEnd = batch.tell();
    // A count that ends where the next article begins is right, whatever
    // its body quotes. One that does not, and swallowed batch lines that
    // lead on to the end of the batch, took in the articles after it.
    const bool countRight =
        remaining == 0 ? endsAtBatchLine(batch, countEnd) : !extent.shortOfCount;
    if (!inside.empty() && !countRight) {
      for (int64_t start : inside) {
        if (!chainsToEnd(batch, start)) continue;
        reportCountWrong(kCharacter);
        batch.seek(start);
        extent.end = start;
        extent.shortOfCount = false;
        extent.endsWithLineFeed = true;  // a batch line starts a line
        return extent;
      }
    }
    batch.seek(countEnd);
  } else {
    batch.seek(headerEnd_);
    long lineCount = 0;
    if (lines_.found() && std::sscanf(lines_.value().c_str(), "%ld", &lineCount) == 1 &&
        lineCount > 0) {
      mode = kLine;
      while (lineCount > 0 && batch.readLinePiece(piece, kPieceLimit, &complete)) {
        if (!piece.empty()) lastByte = piece.back();
        if (complete) --lineCount;
      }
    }
  }

  int64_t mark = batch.tell();
  if (!extent.shortOfCount) {
    for (;;) {
      mark = batch.tell();
      if (!batch.readLinePiece(piece, kBatchLineLimit, &complete)) break;
      if (rnews_.compare(piece)) break;
      if (mode != kHeaderOnly && !startsWithLineEnd(piece)) {
        reportCountWrong(mode);
        mode = kHeaderOnly;
      }
      if (!piece.empty()) lastByte = piece.back();
      while (!complete && batch.readLinePiece(piece, kPieceLimit, &complete)) {
        if (!piece.empty()) lastByte = piece.back();
      }
    }
  }
  if (count <= 0 && mark == headerEnd_ && mark > articleStart) {
    // Nothing was read past the header the scanner found (a count of 0
    // reads to the next batch line): look at its last byte.
    char last = '\n';
    if (batch.seek(mark - 1) && batch.read(&last, 1) == 1) lastByte = last;
  }
  batch.seek(mark);
  extent.end = mark;
  extent.endsWithLineFeed = lastByte == '\n' || mark == articleStart;
  return extent;
}

std::string Unbatcher::lineEndOf(File& batch, int64_t articleStart) {
  std::string line;
  bool complete = true;
  const int64_t at = batch.tell();
  batch.seek(articleStart);
  std::string end = "\n";
  if (batch.readLinePiece(line, kBatchLineLimit, &complete) && line.size() >= 2 &&
      line.compare(line.size() - 2, 2, "\r\n") == 0) {
    end = "\r\n";
  }
  batch.seek(at);
  return end;
}

}  // namespace tavik
