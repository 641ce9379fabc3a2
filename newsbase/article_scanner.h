#pragma once

#include <cstdint>

#include "common/hash_string.h"
#include "common/parse_line.h"
#include "newsbase/index_entry.h"

namespace tavik {

class File;

// The article reader: finds an article's extent and header positions while
// reading a stream of lines. One scanner per program, shared by every call;
// its results (entry, subjectHash, the standard matchers' values) hold until
// the next call.
class ArticleScanner {
 public:
  // Lines are examined up to this many bytes; a longer line still counts as
  // one line.
  static constexpr std::size_t kLineLimit = 1023;
  static constexpr std::size_t kSubjectLimit = 60;

  ArticleScanner();

  // Reads the article that starts at the file's position. count > 0 gives the
  // exact extent, 0 reads to the next separator line, < 0 reads the header
  // only. Fills entry (offset and length within this file, the four header
  // distances) and subjectHash, and the found flags and values of the
  // standard matchers and of extra. False when no complete article was found
  // or the file shows a read error.
  bool scanArticle(File& file, int32_t count, ParseLine& separator,
                   const ParseLineList* extra = nullptr);

  // Copies the header at in's position to out, dropping any "Status:" line
  // and writing "Status: <status>\r\n" (unless status is 0) before the line
  // that ends the header; in is left after that line. entry gets out's
  // offset and the header distances; its length is left 0. False on a write
  // error seen so far: out is buffered, so the caller still checks its flush.
  // Mail files do not use it: they are mbox files, whose messages and
  // Status lines mail/mbox_message.h writes.
  bool copyHeaderWithStatus(char status, File& in, File& out);

  IndexEntry entry;
  // The article's whole length. entry.length holds it up to its 24 bits;
  // a longer one is stored as IndexEntry::kMaxLength, which a mail index
  // reads as "up to the next message".
  int64_t extent = 0;
  HashString subjectHash;

 private:
  int64_t lineStart_ = 0;  // the matchers measure positions from here

 public:
  StringPosParseLine subject;
  PosParseLine messageId;
  PosParseLine from;
  PosParseLine references;
  StringParseLine status;

 private:
  void resetStandard();
  void offerStandard(std::string_view line);
  void finishEntry(int64_t start);

  ParseLineList standard_;
};

// True when line begins with a run of letters and minus signs immediately
// followed by ":", as a header line does.
bool looksLikeHeaderLine(std::string_view line);

// True for the line that ends a header: empty, or beginning with CR, LF or
// Ctrl-A.
bool endsHeader(std::string_view line);

// The subject's fingerprint: one leading "Re:" and the blanks around it are
// skipped.
HashString subjectFingerprint(std::string_view subject);

}  // namespace tavik
