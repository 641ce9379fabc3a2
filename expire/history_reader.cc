#include "expire/history_reader.h"

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/file.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tavik {
namespace {

bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

bool parseHistoryNumber(std::string_view word, long* value) {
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
  const std::string text(word);
  char* end = nullptr;
  errno = 0;
  long number = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || errno == ERANGE) return false;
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
    lineStart_ = file_.tell();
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

void HistoryReader::splitWords(std::string_view text) {
  views_.clear();
  // Words are the runs between blanks. Every blank is a byte of at most
  // 0x20, so sixteen bytes at a time are sifted for those; the few that are
  // not blanks (other control bytes) stay inside their words.
  std::size_t wordStart = 0;
  auto blankAt = [&](std::size_t at) {
    if (at > wordStart) views_.push_back(text.substr(wordStart, std::min(kMaxWord, at - wordStart)));
    wordStart = at + 1;
  };
  std::size_t at = 0;
#ifdef __SSE2__
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i limit = _mm_set1_epi8(static_cast<char>(0x21 ^ 0x80));
  for (; at + 16 <= text.size(); at += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    // Unsigned "below 0x21" as a signed compare of the bytes with their top bit flipped.
    auto low = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(_mm_xor_si128(bytes, flip), limit)));
    while (low != 0) {
      const std::size_t found = at + static_cast<std::size_t>(__builtin_ctz(low));
      low &= low - 1;
      if (isBlank(text[found])) blankAt(found);
    }
  }
#endif
  for (; at < text.size(); ++at) {
    if (isBlank(text[at])) blankAt(at);
  }
  blankAt(text.size());
}

bool HistoryReader::nextLine(HistoryLine* line) {
  for (;;) {
    std::string_view ahead = file_.textMode() ? std::string_view() : file_.peek(kPieceLimit + 1);
    const void* newline =
        ahead.empty() ? nullptr : std::memchr(ahead.data(), '\n', std::min(ahead.size(), kPieceLimit));
    if (newline == nullptr) break;  // long, the last line or text mode: as next() reads it
    const std::size_t length =
        static_cast<std::size_t>(static_cast<const char*>(newline) - ahead.data()) + 1;
    std::string_view text = ahead.substr(0, length - 1);
    lineStart_ = file_.tell();
    file_.skip(length);
    splitWords(text);
    if (views_.empty()) continue;
    std::size_t at = 0;
    line->id = isBlank(text[0]) ? std::string_view() : views_[at++];
    if (at >= views_.size() || !parseHistoryNumber(views_[at], &line->time)) {
      ++skipped_;
      continue;
    }
    line->timeText = views_[at++];
    line->copies.clear();
    for (; at + 1 < views_.size(); at += 2) {
      long number = 0;
      if (parseHistoryNumber(views_[at + 1], &number)) {
        line->copies.push_back({views_[at], number, views_[at + 1]});
      }
    }
    return true;
  }
  if (!next(&spare_)) return false;
  line->id = spare_.id;
  line->time = spare_.time;
  line->timeText = {};
  line->copies.clear();
  for (const HistoryCopy& copy : spare_.copies) line->copies.push_back({copy.group, copy.number, {}});
  return true;
}

}  // namespace tavik
