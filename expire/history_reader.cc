#include "expire/history_reader.h"

#include <cerrno>
#include <cstdlib>

#include "platform/file.h"

namespace tavik {
namespace {

bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

bool parseHistoryNumber(const std::string& word, long* value) {
  if (word.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long number = std::strtol(word.c_str(), &end, 10);
  if (end == word.c_str() || *end != '\0' || errno == ERANGE) return false;
  *value = number;
  return true;
}

bool HistoryReader::readLineWords(bool* leadingBlank) {
  for (;;) {
    wordCount_ = 0;
    int c = file_.getChar();
    if (c < 0) return false;
    *leadingBlank = isBlank(c);
    std::string* word = nullptr;
    while (c >= 0 && c != '\n') {
      if (isBlank(c)) {
        word = nullptr;
      } else {
        if (word == nullptr) {
          if (wordCount_ == words_.size()) words_.emplace_back();
          word = &words_[wordCount_++];
          word->clear();
        }
        if (word->size() < kMaxWord) word->push_back(static_cast<char>(c));
      }
      c = file_.getChar();
    }
    if (wordCount_ > 0) return true;
    if (c < 0) return false;
  }
}

bool HistoryReader::next(HistoryArticle* article) {
  bool leadingBlank = false;
  while (readLineWords(&leadingBlank)) {
    std::size_t at = 0;
    article->id.clear();
    if (!leadingBlank) article->id = words_[at++];
    if (at >= wordCount_ || !parseHistoryNumber(words_[at], &article->time)) {
      ++skipped_;
      continue;
    }
    ++at;
    article->copies.clear();
    for (; at + 1 < wordCount_; at += 2) {
      HistoryCopy copy;
      if (!parseHistoryNumber(words_[at + 1], &copy.number)) continue;
      copy.group = words_[at];
      article->copies.push_back(std::move(copy));
    }
    return true;
  }
  return false;
}

}  // namespace tavik
