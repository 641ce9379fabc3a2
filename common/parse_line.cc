/*
 * Compares a line with the keywords of a list of matchers and lets those that fit take their value
 * from it. matchAll offers the line to each matcher in turn; matchLine checks the keyword, works
 * out where the value begins and passes the value and its offset to the virtual store. The
 * subclasses differ in what store keeps: the text, its position, or both.
 */
#include "common/parse_line.h"

#include <cctype>

namespace tavik {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::size_t skipBlanks(std::string_view line, std::size_t at) {
  while (at < line.size() && isBlank(line[at])) ++at;
  return at;
}

}  // namespace

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  // ASCII folding only: keywords are ASCII, and the C locale's tolower is
  // a call per character on the hottest path of the unbatcher.
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (fold(text[i]) != fold(prefix[i])) return false;
  }
  return true;
}

// Only kWholeLine and kSkipRe are taken from the caller. keywordLength_ is computed from keyword_,
// which must therefore be declared before it.
ParseLine::ParseLine(std::string keyword, uint16_t flags)
    : keyword_(std::move(keyword)),
      keywordLength_(static_cast<uint16_t>(keyword_.size())),
      flags_(static_cast<uint16_t>(flags & (kWholeLine | kSkipRe))) {
  // Skipping "Re:" starts behind the keyword, so kSkipRe wins when both flags are given.
  if (flags_ & kSkipRe) flags_ &= static_cast<uint16_t>(~kWholeLine);
  // Setting bit 0x20 turns an ASCII capital into its small letter: "S" (0x53) becomes "s" (0x73).
  firstFolded_ = keyword_.empty() ? 0 : static_cast<char>(keyword_[0] | 0x20);
}

bool ParseLine::compare(std::string_view line) const {
  return startsWithNoCase(line, std::string_view(keyword_).substr(0, keywordLength_));
}

bool ParseLine::store(std::string_view, std::size_t) { return true; }

// With kSkipRe and the keyword "Subject:", the line "Subject: Re: Hello" moves at from 8 to 9,
// past "Re:" to 12 and past the blank to 13, so store gets "Hello" and 13. Only one "Re:" is
// removed.
bool ParseLine::matchLine(std::string_view line) {
  if (!compare(line)) return false;
  std::size_t at = 0;
  if (!(flags_ & kWholeLine)) at = skipBlanks(line, keywordLength_);
  if (flags_ & kSkipRe) {
    at = skipBlanks(line, at);
    if (startsWithNoCase(line.substr(at), "Re:")) at = skipBlanks(line, at + 3);
  }
  if (!store(line.substr(at), at)) return false;
  // Set only after store has accepted the value, so a refused value does not count as found.
  flags_ |= kFound;
  return true;
}

void resetAll(const ParseLineList& list) {
  for (ParseLine* matcher : list) matcher->reset();
}

// With stopAtFirst the order of the list decides which matcher gets the line. Without it, each
// matcher that fits stores its value and the last of them is returned; nullptr means that none
// did.
ParseLine* matchAll(const ParseLineList& list, bool stopAtFirst, std::string_view line) {
  ParseLine* matched = nullptr;
  for (ParseLine* matcher : list) {
    if (matcher->mayMatch(line) && matcher->matchLine(line)) {
      matched = matcher;
      if (stopAtFirst) break;
    }
  }
  return matched;
}

bool CharPtrParseLine::store(std::string_view value, std::size_t) {
  value_ = value;
  return true;
}

StringParseLine::StringParseLine(std::string keyword, std::size_t size, uint16_t flags)
    : ParseLine(std::move(keyword), flags), size_(size) {}

void StringParseLine::storeValue(std::string_view value) {
  // The line end is found before the cut, so that a value cut between its CR
  // and LF does not keep the CR.
  std::size_t end = value.find('\n');
  if (end == std::string_view::npos) {
    end = value.size();
  } else {
    while (end > 0 && value[end - 1] == '\r') --end;
  }
  // With size 4, "abc\r\n" is stored as "abc". A CR is removed only in front of a line feed.
  value_.assign(value.substr(0, end < size_ ? end : size_));
}

bool StringParseLine::store(std::string_view value, std::size_t) {
  storeValue(value);
  return true;
}

PosParseLine::PosParseLine(std::string keyword, const int64_t& lineStart, uint16_t flags)
    : ParseLine(std::move(keyword), flags), lineStart_(lineStart) {}

bool PosParseLine::store(std::string_view, std::size_t valueOffset) {
  storePosition(valueOffset);
  return true;
}

StringPosParseLine::StringPosParseLine(std::string keyword, std::size_t size,
                                       const int64_t& lineStart, uint16_t flags)
    : StringParseLine(std::move(keyword), size, flags), lineStart_(lineStart) {}

bool StringPosParseLine::store(std::string_view value, std::size_t valueOffset) {
  storeValue(value);
  // A line starting at 1000 with its value at offset 13 gives position 1013.
  position_ = lineStart_ + static_cast<int64_t>(valueOffset);
  return true;
}

}  // namespace tavik
