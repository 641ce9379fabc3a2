#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavik {

class File;

// One line of "history.snw": an article and the copies recorded for it.
struct HistoryCopy {
  std::string group;
  long number = 0;
};

struct HistoryArticle {
  std::string id;  // empty for an article filed without a Message-ID
  long time = 0;   // filing time, seconds since 1970
  std::vector<HistoryCopy> copies;
};

// The same line seen in place: views into the reader's buffer (or into its
// own copy of a line that had to be read in pieces), valid until the next
// call. What next() gives as strings, without a copy of any word.
struct HistoryLine {
  struct Copy {
    std::string_view group;
    long number = 0;
    std::string_view numberText;  // the word it was read from
  };
  std::string_view id;
  long time = 0;
  std::string_view timeText;
  std::vector<Copy> copies;
};

// Reads "history.snw" one article line at a time, accepting CR LF and LF
// line ends. The first field of a line is the identifier (empty when the
// line begins with a blank, as the unbatcher writes an article without a
// Message-ID), then the filing time, then group/number pairs.
//
// Words are kept to kMaxWord characters; the rest of a longer word is read
// and dropped, so it neither overflows anything nor turns into another word.
// A line without a readable time is skipped whole; a group without a
// readable number is dropped from its line.
class HistoryReader {
 public:
  static constexpr std::size_t kMaxWord = 1023;

  explicit HistoryReader(File& file) : file_(file) {}

  // False at the end of the file.
  bool next(HistoryArticle* article);
  // next() seen in place: the history pass reads a million lines.
  bool nextLine(HistoryLine* line);

  // Where the line last given begins in the file.
  int64_t lineStart() const { return lineStart_; }
  // Lines skipped because they held no article.
  long skippedLines() const { return skipped_; }

 private:
  // The words of the next line that holds any; false at the end of the file.
  bool readLineWords(bool* leadingBlank);
  // readLineWords for a line that lies whole in the read buffer; false
  // (nothing consumed) when the line must be read in pieces instead.
  bool splitLineInPlace(bool* leadingBlank);
  // Adds the words of text to the line's; *inWord says that the last word
  // runs on into text (a line read in pieces), and is left as text ends.
  void addWords(std::string_view text, bool* inWord);

  // The words of the line of text (no line end) as views, kept to kMaxWord.
  void splitWords(std::string_view text);

  static constexpr std::size_t kPieceLimit = 16384;

  File& file_;
  std::string piece_;
  std::vector<std::string> words_;
  std::size_t wordCount_ = 0;
  std::vector<std::string_view> views_;
  HistoryArticle spare_;  // a line read in pieces, for nextLine
  long skipped_ = 0;
  int64_t lineStart_ = 0;
};

// Whole word as a decimal number, as "%ld" reads it but without leftovers
// (a NUL ends the word, as it ends a C string).
bool parseHistoryNumber(std::string_view word, long* value);

}  // namespace tavik
