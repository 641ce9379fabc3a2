/*
 * Finds where an article's header lines and text lie while reading a file line by line, and
 * records them in entry as an offset, a length and 16-bit distances from the article's start. Both
 * scanArticle and copyHeaderWithStatus reset the shared matchers, offer them each header line, and
 * let finishEntry turn what they found into distances and a subject hash. The matchers measure
 * from lineStart_, so it must hold the start of a line before that line is offered.
 */
#include "newsbase/article_scanner.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "platform/file.h"

namespace tavik {
namespace {

enum class ScanState { kBeforeHeader, kInHeader, kBody };

// A value that begins past what 16 bits can say is stored as absent: its
// low 16 bits would point into another header line.
template <class Matcher>
uint16_t distance(const Matcher& matcher, int64_t start) {
  if (!matcher.found()) return 0;
  const int64_t offset = matcher.position() - start;
  // With start 1000, a value at 1009 is stored as 9; one 70000 bytes in is stored as 0, not as
  // 4464, its low 16 bits.
  return offset > 0 && offset <= UINT16_MAX ? static_cast<uint16_t>(offset) : 0;
}

}  // namespace

bool looksLikeHeaderLine(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() &&
         (std::isalpha(static_cast<unsigned char>(line[i])) || line[i] == '-')) {
    ++i;
  }
  return i > 0 && i < line.size() && line[i] == ':';
}

bool endsHeader(std::string_view line) {
  return line.empty() || line[0] == '\r' || line[0] == '\n' || line[0] == '\x01';
}

// "  RE: Hello" and "Hello" give the same hash, while "Re: Re: Hello" is hashed as "Re: Hello",
// since one prefix is taken off.
HashString subjectFingerprint(std::string_view subject) {
  std::size_t at = 0;
  auto skipBlanks = [&] {
    while (at < subject.size() && (subject[at] == ' ' || subject[at] == '\t')) ++at;
  };
  skipBlanks();
  if (startsWithNoCase(subject.substr(at), "Re:")) {
    at += 3;
    skipBlanks();
  }
  return HashString(subject.substr(at));
}

ArticleScanner::ArticleScanner()
    : subject("Subject:", kSubjectLimit, lineStart_),
      messageId("Message-ID:", lineStart_),
      from("From:", lineStart_),
      references("References:", lineStart_),
      status("Status:", 1),
      standard_{&subject, &messageId, &from, &references, &status} {}

void ArticleScanner::resetStandard() { resetAll(standard_); }

void ArticleScanner::offerStandard(std::string_view line) {
  for (ParseLine* matcher : standard_) {
    if (matcher->mayMatch(line)) matcher->matchLine(line);
  }
}

// Distances are taken from start, so it must be the article's position in the same file that
// lineStart_ was measured in. Without a subject the hash is that of no text, which replaces the
// previous article's.
void ArticleScanner::finishEntry(int64_t start) {
  entry.subjectPos = distance(subject, start);
  entry.messageIdPos = distance(messageId, start);
  entry.referencesPos = distance(references, start);
  entry.fromPos = distance(from, start);
  subjectHash = subjectFingerprint(subject.found() ? std::string_view(subject.value()) : "");
}

bool ArticleScanner::scanArticle(File& file, int32_t count, ParseLine& separator,
                                 const ParseLineList* extra) {
  const int64_t start = file.tell();
  entry = IndexEntry();
  entry.offset = static_cast<int32_t>(start);
  resetStandard();
  if (extra) resetAll(*extra);
  lineStart_ = start;

  ScanState state = ScanState::kBeforeHeader;
  bool complete = false;
  bool firstLine = true;
  std::string spare;
  std::string_view line;
  while (file.readLineView(&line, kLineLimit, spare)) {
    // The first line is never tested, so a separator that opens an article does not end it at
    // once.
    if (!firstLine && separator.mayMatch(line) && separator.matchLine(line)) {
      complete = true;
      break;
    }
    firstLine = false;
    // Lines ahead of the first header line are passed over, even blank ones. The line that
    // switches the state is itself examined as a header line below.
    if (state == ScanState::kBeforeHeader && looksLikeHeaderLine(line)) {
      state = ScanState::kInHeader;
    }
    if (state == ScanState::kInHeader) {
      if (endsHeader(line)) {
        state = ScanState::kBody;
        if (count != 0) {
          complete = true;
          break;
        }
      } else {
        offerStandard(line);
        if (extra) {
          for (ParseLine* matcher : *extra) {
            if (matcher->mayMatch(line)) matcher->matchLine(line);
          }
        }
      }
    }
    // Moved only after the line is dealt with: the matchers need its start, and a break leaves
    // lineStart_ at the line that stopped the loop, so a separator is not counted in the extent.
    lineStart_ = file.tell();
  }
  // The last article of a file may lack a separator, but its header must have ended.
  if (!complete && state == ScanState::kBody && count == 0) complete = true;
  if (file.error()) return false;
  if (!complete) return false;

  int64_t end = lineStart_;
  if (count > 0) {
    end = start + count;
    file.seek(end);
  }
  extent = end - start;
  entry.length = static_cast<uint32_t>(std::min<int64_t>(extent, IndexEntry::kMaxLength));
  finishEntry(start);
  return !file.error();
}

bool ArticleScanner::copyHeaderWithStatus(char statusChar, File& in, File& out) {
  entry = IndexEntry();
  const int64_t start = out.tell();
  entry.offset = static_cast<int32_t>(start);
  resetStandard();
  std::string line;
  std::string rest;
  bool complete = true;
  bool ended = false;
  auto writeStatus = [&] {
    if (statusChar != 0) out.printf("Status: %c\r\n", statusChar);
  };
  while (in.readLinePiece(line, kLineLimit, &complete)) {
    if (endsHeader(line)) {
      writeStatus();
      out.write(line);
      while (!complete && in.readLinePiece(rest, kLineLimit, &complete)) out.write(rest);
      ended = true;
      break;
    }
    // A dropped line is not offered either, so the status matcher stays unfound after a copy.
    bool keep = !status.compare(line);
    if (keep) {
      // Taken from out, not in, because dropped lines shift what follows.
      lineStart_ = out.tell();
      offerStandard(line);
      out.write(line);
    }
    // The rest of an overlong line shares the fate of its first piece and is not tested as a line
    // of its own.
    while (!complete && in.readLinePiece(rest, kLineLimit, &complete)) {
      if (keep) out.write(rest);
    }
  }
  // The input ran out inside the header, so the status and the blank line that ends it are
  // supplied here.
  if (!ended) {
    writeStatus();
    out.write("\r\n");
  }
  finishEntry(start);
  return !out.error();
}

}  // namespace tavik
