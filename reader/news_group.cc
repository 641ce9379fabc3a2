#include "reader/news_group.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

#include "common/fatal.h"
#include "newsbase/active_file.h"
#include "common/parse_line.h"
#include "common/settings.h"
#include "common/trace_frame.h"
#include "platform/file.h"
#include "reader/list_model.h"
#include "reader/model_observer.h"
#include "reader/news_file.h"
#include "reader/reader_state.h"
#include "reader/thread_list.h"

namespace tavik {
namespace {

constexpr std::string_view kEndSeparator = "@@@@END";
// An end separator is looked for only this close to the end of a text.
constexpr std::size_t kSeparatorWindow = 12;

bool isTokenSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Stops after four tokens, so further text on the line is ignored. A run of separators counts as
// one, and blanks at the end add no empty token: "a  b 1 9 y" gives a, b, 1 and 9.
std::vector<std::string_view> splitTokens(std::string_view line) {
  std::vector<std::string_view> tokens;
  std::size_t at = 0;
  while (at < line.size() && tokens.size() < 4) {
    while (at < line.size() && isTokenSeparator(line[at])) ++at;
    std::size_t start = at;
    while (at < line.size() && !isTokenSeparator(line[at])) ++at;
    if (at > start) tokens.push_back(line.substr(start, at - start));
  }
  return tokens;
}

// The leading decimal part of a token, as a decimal-to-long conversion
// reads it (sign allowed, garbage gives 0).
int32_t tokenNumber(std::string_view token) {
  // The view points into the whole line and has no NUL of its own, which strtol needs, so the
  // token is copied first.
  std::string copy(token.substr(0, 32));
  return static_cast<int32_t>(std::strtol(copy.c_str(), nullptr, 10));
}

// The leading digits of a token (what the reader takes as its number) are
// there and name one of 0 .. 2147483647; no sign.
bool numberInRange(std::string_view token) {
  std::size_t digits = 0;
  while (digits < token.size() && token[digits] >= '0' && token[digits] <= '9') ++digits;
  // Only the leading digits are judged, so "12x" counts as 12, while "-1" and "x12" have none and
  // are refused.
  return digits > 0 && activeNumberValid(token.substr(0, digits));
}

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void cutAtLineEnd(std::string* line) {
  std::size_t end = line->find_first_of("\r\n");
  if (end != std::string::npos) line->resize(end);
}

}  // namespace

NewsGroup::NewsGroup(ReaderState& state, std::string_view activeLine, int lineNumber)
    : state_(state) {
  // The line ends at a NUL byte, as it does for the other programs: a name
  // holding one would be written to the read list cut short and its marks
  // lost at the next start.
  activeLine = activeLine.substr(0, activeLine.find('\0'));
  std::vector<std::string_view> tokens = splitTokens(activeLine);
  char message[64];
  std::snprintf(message, sizeof message, "active file corrupt at line %d", lineNumber);
  if (tokens.size() < 4) fatal(message);
  // A file name that leaves the newsbase directory, or a number outside
  // the 32-bit range, is a corrupt line here as in the other programs.
  if (!activeFileNameValid(tokens[1].substr(0, kMaxFile)) || !numberInRange(tokens[2]) ||
      !numberInRange(tokens[3])) {
    fatal(message);
  }
  name_ = std::string(tokens[0].substr(0, kMaxName));
  file_ = std::string(tokens[1].substr(0, kMaxFile));
  low_ = tokenNumber(tokens[2]);
  high_ = tokenNumber(tokens[3]);
  // The whole difference is checked: a group of more numbers than it has
  // flag bytes would index past them.
  int64_t difference = static_cast<int64_t>(high_) - low_;
  if (difference < 0 || difference > kMaxArticles) fatal(message);
  readFlags_ = allocateFlags(difference + 1);
  if (readFlags_ == nullptr) fatal("Out of memory");
  flagCapacity_ = difference + 1;
  unread_ = static_cast<int32_t>(difference);
}

// NewsFile knows its owner by address alone, so the file must go with the group; a later group
// built at the same address would otherwise be handed this one's file.
NewsGroup::~NewsGroup() { state_.newsFile().closeIf(*this); }

// With low_ 10, article 11 has byte 0. Numbers outside the range give null, which each caller
// tests before it touches the byte.
uint8_t* NewsGroup::flagByte(int32_t number) const {
  return holds(number) ? &readFlags_[number - low_ - 1] : nullptr;
}

uint8_t NewsGroup::flags(int32_t number) const {
  const uint8_t* byte = flagByte(number);
  return byte != nullptr ? *byte : static_cast<uint8_t>(kReadFlag);
}

uint8_t NewsGroup::setBits(int32_t number, uint8_t bits) {
  uint8_t* byte = flagByte(number);
  if (byte == nullptr) return 0;
  uint8_t added = static_cast<uint8_t>(bits & ~*byte);
  if (added != 0) {
    *byte |= bits;
    unread_ -= added & kReadFlag;
    modified_ = 1;
    state_.observer().groupChanged(*this);
  }
  return added;
}

uint8_t NewsGroup::clearBits(int32_t number, uint8_t bits) {
  uint8_t* byte = flagByte(number);
  if (byte == nullptr) return 0;
  uint8_t cleared = static_cast<uint8_t>(bits & *byte);
  if (cleared != 0) {
    *byte = static_cast<uint8_t>(*byte & ~bits);
    unread_ += cleared & kReadFlag;
    modified_ = 1;
    state_.observer().groupChanged(*this);
  }
  return cleared;
}

void NewsGroup::setBitsOnAll(uint8_t bits) {
  TAVIK_TRACE("NewsGroup::setBitsOnAll", "tavgroup");
  // The loop includes the spare byte after the last article, so that byte can hold bits too.
  for (int i = 0; i <= count(); ++i) readFlags_[i] |= bits;
  if (bits & kReadFlag) unread_ = 0;
  allBitsChanged(bits, true);
}

void NewsGroup::clearBitsOnAll(uint8_t bits) {
  TAVIK_TRACE("NewsGroup::clearBitsOnAll", "tavgroup");
  for (int i = 0; i <= count(); ++i) readFlags_[i] = static_cast<uint8_t>(readFlags_[i] & ~bits);
  if (bits & kReadFlag) unread_ = count();
  allBitsChanged(bits, false);
}

void NewsGroup::allBitsChanged(uint8_t bits, bool set) {
  // Only the thread list of this group follows: marking another group from
  // the group list must not change the counts of the open one.
  ThreadList* threads = state_.threadList();
  if ((bits & kReadFlag) && threads != nullptr && &threads->group() == this) {
    threads->groupMarked(set);
  }
  // Unlike setBits, this marks the group modified and reports it even when no byte really changed.
  modified_ = 1;
  state_.observer().groupChanged(*this);
}

std::string NewsGroup::listLine() const { return formatListLine(unread_, count(), name_); }

int NewsGroup::lineWidth() const { return static_cast<int>(name_.size()) + 10; }

std::unique_ptr<ThreadList> NewsGroup::createThreadList(Progress& progress) {
  TAVIK_TRACE("NewsGroup::createThreadList", "tavgroup");
  state_.setDeletableGroup(nullptr);
  return std::make_unique<ThreadList>(state_, *this, progress);
}

void NewsGroup::grow(int32_t n) {
  TAVIK_TRACE("NewsGroup::grow", "tavgroup");
  if (n <= count()) return;
  if (n > kMaxArticles) fatal("Out of memory");
  const int64_t needed = int64_t{n} + 1;
  if (needed > flagCapacity_) {
    const int64_t capacity = std::min<int64_t>(std::max(needed, flagCapacity_ + flagCapacity_ / 2), int64_t{kMaxArticles} + 1);
    FlagBytes grown = allocateFlags(capacity);
    if (grown == nullptr) fatal("Out of memory");
    std::memcpy(grown.get(), readFlags_.get(), static_cast<std::size_t>(count()));
    readFlags_ = std::move(grown);
    flagCapacity_ = capacity;
  } else {
    // The new articles start with no flags, also the spare byte after the
    // last one (marking all sets it).
    std::memset(readFlags_.get() + count(), 0, static_cast<std::size_t>(needed - count()));
  }
  unread_ += n - count();
  high_ = low_ + n;
}

NewsGroup::FlagBytes NewsGroup::allocateFlags(int64_t bytes) {
  return FlagBytes(static_cast<uint8_t*>(std::calloc(static_cast<std::size_t>(bytes), 1)));
}

void NewsGroup::replaceFlags(const std::vector<uint8_t>& flags) {
  const auto n = static_cast<int32_t>(flags.size());
  if (n > kMaxArticles) fatal("Out of memory");
  FlagBytes replaced = allocateFlags(int64_t{n} + 1);
  if (replaced == nullptr) fatal("Out of memory");
  int32_t unread = 0;
  for (int32_t i = 0; i < n; ++i) {
    replaced[i] = flags[static_cast<std::size_t>(i)];
    if (!(replaced[i] & kReadFlag)) ++unread;
  }
  readFlags_ = std::move(replaced);
  flagCapacity_ = int64_t{n} + 1;
  high_ = low_ + n;
  unread_ = unread;
}

std::string NewsGroup::filePath(std::string_view extension) const {
  return state_.settings().baseDir.path("newsbase/" + file_, extension);
}

void NewsGroup::writeReadListEntry(File& out) {
  // Formatted here and written in pieces: a group of a million read
  // articles is a million numbers, too many for a formatted write each.
  constexpr std::size_t kPiece = 64 * 1024;
  std::string text = name_;
  text += ' ';
  int written = 0;
  char digits[16];
  // Flag byte i is article low + 1 + i. Unmarked runs are passed over a
  // word at a time: a group may span millions of numbers, few of them read.
  const int64_t count = int64_t{high_} - low_;
  for (int64_t i = 0; i < count; ++i) {
    while ((i & 7) == 0 && i + 8 <= count) {
      uint64_t word;
      std::memcpy(&word, readFlags_.get() + i, sizeof word);
      if (word != 0) break;
      i += 8;
    }
    if (i >= count || readFlags_[i] == 0) continue;
    // 64-bit: a group may end at the largest article number.
    const int64_t number = int64_t{low_} + 1 + i;
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, number);
    text.append(digits, end.ptr);
    text += ' ';
    if (++written % 10 == 0) text += "\\ \n";
    if (text.size() >= kPiece) {
      out.write(text);
      text.clear();
    }
  }
  text += '\n';
  out.write(text);
  modified_ = 0;
}

int32_t NewsGroup::endSeparator(std::string_view text) const {
  const std::size_t size = text.size();
  if (size < kEndSeparator.size()) return -1;
  const std::size_t lowest = size > kSeparatorWindow ? size - kSeparatorWindow : 0;
  // For 20 characters the search runs from offset 13 back to 8; for 7 to 12 characters it runs
  // back to 0.
  for (std::size_t at = size - kEndSeparator.size();; --at) {
    if (text.compare(at, kEndSeparator.size(), kEndSeparator) == 0 &&
        (at == 0 || text[at - 1] == '\n')) {
      std::size_t after = at + kEndSeparator.size();
      if (after == size || text[after] == '\r' || text[after] == '\n') {
        return static_cast<int32_t>(at);
      }
    }
    // Tested before the decrement, since at is unsigned and would wrap below 0.
    if (at == lowest) break;
  }
  return -1;
}

ArticleTextBlock NewsGroup::readArticle(const IndexEntry& entry) {
  TAVIK_TRACE("NewsGroup::readArticle", "tavgroup");
  const int64_t whole = articleLength(entry);
  int32_t length = static_cast<int32_t>(std::min<int64_t>(whole, INT32_MAX));
  return fetchArticle(length, [&](char* buffer, int32_t size) {
    return readText(entry.offset, size, buffer);
  });
}

ArticleTextBlock NewsGroup::readArticle(File& source) {
  TAVIK_TRACE("NewsGroup::readArticle", "tavgroup");
  int64_t fileSize = source.size();
  // A file too big for 32 bits is treated as the largest length that fits; fetchArticle then cuts
  // it further.
  int32_t length = fileSize > 0x7fffffff ? 0x7fffffff : static_cast<int32_t>(fileSize);
  return fetchArticle(length, [&](char* buffer, int32_t size) {
    std::size_t got = 0;
    if (source.seek(0)) got = source.read(buffer, static_cast<std::size_t>(size));
    // got can equal size, so the buffer must have room for size + 1 bytes.
    buffer[got] = '\0';
    return static_cast<int32_t>(got);
  });
}

ArticleTextBlock NewsGroup::fetchArticle(int32_t length,
                                         const std::function<int32_t(char*, int32_t)>& read) {
  if (length <= 0) fatal("Invalid article ID");
  // MaxArticleSize limits nothing: an article is read whole unless memory
  // runs out.
  int32_t fullLength = -1;
  ArticleTextBlock result;
  std::size_t size = static_cast<std::size_t>(length);
  TextBlock text = allocateBuffer(&size, true, &result.alert);
  if (text == nullptr) return result;
  if (size < static_cast<std::size_t>(length)) {
    fullLength = length;
    length = static_cast<int32_t>(size);
  }
  int32_t got = read(text.get(), length);
  return finishArticle(std::move(text), got, fullLength);
}

ArticleTextBlock NewsGroup::finishArticle(TextBlock text, int32_t length, int32_t fullLength) {
  char* bytes = text.get();
  // "Hi\r\n@@@@END\r\n" has 13 characters and its separator at 4; dropping the white space before
  // that leaves length 2. Without a separator, trailing white space is kept.
  int32_t separator = endSeparator(std::string_view(bytes, static_cast<std::size_t>(length)));
  if (separator >= 0) {
    length = separator;
    while (length > 0 && isWhite(bytes[length - 1])) --length;
    bytes[length] = '\0';
  }
  ArticleTextBlock result;
  if (fullLength >= 0) {
    char alert[96];
    // This length is the final one, after separator and white space are gone, so it can be lower
    // than the limit that was applied.
    std::snprintf(alert, sizeof alert, "Insufficient memory\nArticle truncated\nfrom %ld to %ld chars",
                  static_cast<long>(fullLength), static_cast<long>(length));
    result.alert = alert;
  }
  result.text = std::move(text);
  result.length = length;
  return result;
}

int32_t NewsGroup::readText(int64_t offset, int32_t length, char* buffer) {
  File& file = state_.newsFile().openFor(*this);
  // A failed seek or a length of 0 leaves got at 0 and gives an empty string, not an error. buffer
  // needs length + 1 bytes.
  std::size_t got = 0;
  if (length > 0 && file.seek(offset)) got = file.read(buffer, static_cast<std::size_t>(length));
  buffer[got] = '\0';
  return static_cast<int32_t>(got);
}

bool NewsGroup::readLine(int64_t offset, std::size_t size, std::string* line) {
  File& file = state_.newsFile().openFor(*this);
  // Continuing with a negative offset works only if nothing else used the news file since: another
  // read moves the position, and another group's read replaces the file.
  if (offset >= 0 && !file.seek(offset)) return false;
  if (!file.readLine(*line, size)) return false;
  cutAtLineEnd(line);
  return true;
}

int64_t NewsGroup::articleLength(const IndexEntry& entry) const { return entry.length & IndexEntry::kMaxLength; }

bool NewsGroup::quote(File& out, const IndexEntry& entry, int skip, std::string_view prefix) {
  TAVIK_TRACE("NewsGroup::quote", "tavgroup");
  File& in = state_.newsFile().openFor(*this);
  const int64_t start = entry.offset;
  const int64_t end = start + articleLength(entry);
  if (!in.seek(start)) return !out.error();
  std::string line;
  int64_t lineStart = start;
  // Pieces of a long line are lines of their own, so nothing is lost.
  auto next = [&] {
    lineStart = in.tell();
    if (!in.readLinePiece(line, kMaxQuoteLine)) return false;
    cutAtLineEnd(&line);
    return true;
  };
  bool have = next();
  while (have && skip > 0) {
    have = next();
    --skip;
  }
  while (have && startsWithNoCase(line, "!# rnews")) have = next();
  const std::string lead(prefix);
  while (have && lineStart < end) {
    if (lineStart >= end - static_cast<int64_t>(kSeparatorWindow) && endSeparator(line) == 0) break;
    out.printf("%s%s\n", lead.c_str(), line.c_str());
    have = next();
  }
  return !out.error();
}

}  // namespace tavik
