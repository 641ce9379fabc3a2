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

  static constexpr std::size_t kPieceLimit = 16384;

  File& file_;
  std::string piece_;
  std::vector<std::string> words_;
  std::size_t wordCount_ = 0;
  long skipped_ = 0;
};

// Whole word as a decimal number, as "%ld" reads it but without leftovers.
bool parseHistoryNumber(const std::string& word, long* value);

}  // namespace tavik
