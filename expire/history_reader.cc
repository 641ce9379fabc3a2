#include "expire/history_reader.h"

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/file.h"

namespace tavik {
namespace {

bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

bool parseHistoryNumber(const std::string& word, long* value) {
  if (word.empty()) return false;
  // Plain digits, as nearly every number of the file is, are read here;
  // strtol costs more than the rest of the line.
  if (word.size() <= 18) {
    long number = 0;
    std::size_t at = 0;
    while (at < word.size() && word[at] >= '0' && word[at] <= '9') {
      number = number * 10 + (word[at] - '0');
      ++at;
    }
    if (at == word.size()) {
      *value = number;
      return true;
    }
  }
  char* end = nullptr;
  errno = 0;
  long number = std::strtol(word.c_str(), &end, 10);
  if (end == word.c_str() || *end != '\0' || errno == ERANGE) return false;
  *value = number;
  return true;
}

bool HistoryReader::splitLineInPlace(bool* leadingBlank) {
  // A whole line among the bytes read ahead: split where it lies instead of
  // copying it a piece at a time (a history has a million lines).
  if (file_.textMode()) return false;
  std::string_view ahead = file_.peek(kPieceLimit + 1);
  if (ahead.empty()) return false;
  const std::size_t span = std::min(ahead.size(), kPieceLimit);
  const void* newline = std::memchr(ahead.data(), '\n', span);
  if (newline == nullptr) return false;  // long, or the last line: piece by piece
  const std::size_t length =
      static_cast<std::size_t>(static_cast<const char*>(newline) - ahead.data()) + 1;
  std::string_view line = ahead.substr(0, length - 1);
  *leadingBlank = !line.empty() && isBlank(line[0]);
  wordCount_ = 0;
  bool inWord = false;
  addWords(line, &inWord);
  file_.skip(length);
  return true;
}

void HistoryReader::addWords(std::string_view text, bool* inWord) {
  std::size_t at = 0;
  while (at < text.size()) {
    if (isBlank(text[at])) {
      *inWord = false;
      ++at;
      continue;
    }
    std::size_t stop = at;
    while (stop < text.size() && !isBlank(text[stop])) ++stop;
    if (!*inWord) {
      if (wordCount_ == words_.size()) words_.emplace_back();
      words_[wordCount_++].clear();
      *inWord = true;
    }
    std::string& word = words_[wordCount_ - 1];
    word.append(text.data() + at, std::min(kMaxWord - word.size(), stop - at));
    at = stop;
  }
}

bool HistoryReader::readLineWords(bool* leadingBlank) {
  for (;;) {
    if (splitLineInPlace(leadingBlank)) {
      if (wordCount_ > 0) return true;
      continue;
    }
    wordCount_ = 0;
    bool any = false;
    bool complete = false;
    bool inWord = false;
    // A line is read in pieces so that a line of any length stays bounded; a
    // word may run on from one piece into the next.
    while (!complete && file_.readLinePiece(piece_, kPieceLimit, &complete)) {
      if (!any) *leadingBlank = !piece_.empty() && isBlank(piece_[0]);
      any = true;
      std::string_view text = piece_;
      if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
      addWords(text, &inWord);
    }
    if (!any) return false;
    if (wordCount_ > 0) return true;
  }
}

bool HistoryReader::next(HistoryArticle* article) {
  bool leadingBlank = false;
  while (readLineWords(&leadingBlank)) {
    std::size_t at = 0;
    article->id.clear();
    // Swapped, not copied: the buffers go round between the words and the
    // article, and no line allocates.
    if (!leadingBlank) article->id.swap(words_[at++]);
    if (at >= wordCount_ || !parseHistoryNumber(words_[at], &article->time)) {
      ++skipped_;
      continue;
    }
    ++at;
    std::size_t copies = 0;
    for (; at + 1 < wordCount_; at += 2) {
      long number = 0;
      if (!parseHistoryNumber(words_[at + 1], &number)) continue;
      if (copies == article->copies.size()) article->copies.emplace_back();
      HistoryCopy& copy = article->copies[copies++];
      copy.number = number;
      copy.group.swap(words_[at]);
    }
    article->copies.resize(copies);
    return true;
  }
  return false;
}

}  // namespace tavik
