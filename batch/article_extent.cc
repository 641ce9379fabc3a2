// Where an article of a batch ends: its count, read as bytes or as bytes
// other than carriage returns, the lines it runs on with past a wrong count,
// or the first "#! rnews" line of the articles a count too large swallowed.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batch/unbatcher.h"
#include "common/visible_text.h"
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

// Carriage returns are rare in most batches: memchr finds there are none
// far faster than a loop over the bytes.
std::size_t carriageReturns(std::string_view bytes) {
  std::size_t found = 0;
  const char* at = bytes.data();
  const char* end = at + bytes.size();
  while (at < end) {
    const void* next = std::memchr(at, '\r', static_cast<std::size_t>(end - at));
    if (next == nullptr) break;
    ++found;
    at = static_cast<const char*>(next) + 1;
  }
  return found;
}

// Where count bytes from the file's position end: every byte counted, as
// news servers count, or only those other than carriage returns, as the DOS
// transport counts its CR LF text.
struct Reading {
  int64_t end = 0;      // the file position after the bytes consumed
  int64_t missing = 0;  // what the file ended short of count; 0 when all were there
  char lastByte = '\n';
};

Reading readCount(File& batch, int64_t count, bool everyByte) {
  Reading reading;
  while (count > 0) {
    std::string_view ahead = batch.peek(1);
    if (ahead.empty()) break;
    // No more bytes than are left to count; the carriage returns among them
    // leave some over for the next block.
    std::size_t take = count < static_cast<int64_t>(ahead.size()) ? static_cast<std::size_t>(count)
                                                                  : ahead.size();
    count -= static_cast<int64_t>(everyByte ? take : take - carriageReturns(ahead.substr(0, take)));
    reading.lastByte = ahead[take - 1];
    batch.skip(take);
  }
  reading.end = batch.tell();
  reading.missing = count;
  return reading;
}

}  // namespace

long rnewsCount(const std::string& line) {
  if (line.size() < kRnewsLength) return -1;
  // As "%ld" reads it, without scanf's cost at every article.
  const char* from = line.c_str() + kRnewsLength;
  char* end = nullptr;
  long length = std::strtol(from, &end, 10);
  return end == from ? -1 : length;
}

void Unbatcher::reportCountWrong(CopyMode mode) const {
  std::fprintf(stderr, "%s count wrong in article %s in %s\n", kModeNames[mode],
               visibleText(messageId_.found() ? messageId_.value() : "").c_str(),
               visibleText(newsgroups_.found() ? newsgroups_.value() : "").c_str());
}

std::vector<int64_t> Unbatcher::batchLinesWithin(File& batch, int64_t from, int64_t to) {
  std::vector<int64_t> lines;
  batch.seek(from);
  std::string piece;
  bool complete = true;
  bool lineStart = true;
  bool firstLine = true;
  while (lines.size() < kChainChecksPerArticle) {
    const int64_t pieceStart = batch.tell();
    if (pieceStart >= to || !batch.readLinePiece(piece, kPieceLimit, &complete)) break;
    if (lineStart && !firstLine && rnews_.compare(piece)) lines.push_back(pieceStart);
    lineStart = complete;
    firstLine = false;
  }
  return lines;
}

bool Unbatcher::endsAtBatchLine(File& batch, int64_t at, int64_t* next) {
  if (!batch.seek(at)) return false;
  std::string line;
  for (;;) {
    const int64_t lineStart = batch.tell();
    if (!batch.readLine(line, kBatchLineLimit)) break;
    if (startsWithLineEnd(line)) continue;
    if (!rnews_.compare(line)) return false;
    if (next != nullptr) *next = lineStart;
    return true;
  }
  if (next != nullptr) *next = -1;
  return !batch.error();
}

bool Unbatcher::countFits(File& batch, int64_t articleStart, int64_t count, bool everyByte,
                          int64_t* next) {
  if (!batch.seek(articleStart)) return false;
  const Reading reading = readCount(batch, count, everyByte);
  return reading.missing == 0 && endsAtBatchLine(batch, reading.end, next);
}

bool Unbatcher::chainsToEnd(File& batch, int64_t from) {
  // Every batch line a chain passes through leads on as the chain does:
  // remembered, so a hostile batch of many wrong counts is read a bounded
  // number of times, not once per article.
  std::vector<int64_t> passed;
  auto settle = [&](bool result) {
    for (int64_t at : passed) chainResults_[at] = result;
    return result;
  };
  std::string line;
  for (int64_t at = from;;) {
    auto known = chainResults_.find(at);
    if (known != chainResults_.end()) return settle(known->second);
    passed.push_back(at);
    if (!batch.seek(at) || !batch.readLine(line, kBatchLineLimit)) return settle(false);
    const long count = rnewsCount(line);
    const int64_t articleStart = batch.tell();
    // Each count is read as the article it introduces was read: bytes
    // first, then bytes other than carriage returns.
    int64_t next = -1;
    if (count <= 0 || (!countFits(batch, articleStart, count, true, &next) &&
                       !countFits(batch, articleStart, count, false, &next))) {
      return settle(false);
    }
    if (next < 0) return settle(true);
    at = next;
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
    // A count is right when the article it measures ends where the next one
    // (or the end of the batch) begins, whatever its body quotes. News
    // servers count every byte; the DOS transport leaves carriage returns
    // out. Where both readings fit, the bytes win.
    batch.seek(articleStart);
    Reading reading = readCount(batch, count, true);
    if (reading.missing != 0 || !endsAtBatchLine(batch, reading.end)) {
      const Reading bytes = reading;
      batch.seek(articleStart);
      reading = readCount(batch, count, false);
      if (reading.missing != 0 || !endsAtBatchLine(batch, reading.end)) {
        // The count is wrong. One too large swallowed the articles after it
        // when batch lines inside its extent lead on to the end of the batch.
        for (int64_t start : batchLinesWithin(batch, articleStart, reading.end)) {
          if (!chainsToEnd(batch, start)) continue;
          reportCountWrong(kCharacter);
          batch.seek(start);
          extent.end = start;
          extent.endsWithLineFeed = true;  // a batch line starts a line
          return extent;
        }
        // The file ended before either reading was complete.
        extent.shortOfCount = reading.missing > 0;
        extent.counted = bytes.missing > 0 ? count - bytes.missing : count - reading.missing;
      }
    }
    lastByte = reading.lastByte;
    batch.seek(reading.end);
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
