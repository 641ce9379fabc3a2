/*
 * Lays one article out as display lines by writing NULs into its text, then answers for scrolling,
 * quoting and read marks from that layout. The constructor and reloadFrom take the same path: the
 * group reads a block, takeText stores it and decodes it where needed, and load splits it and
 * picks out the header fields. Lines, body bounds and header values point into that buffer, so
 * takeText must be followed by load before anything else is asked. Quoting works from an unsplit
 * source, and status changes pass through statusChanged to keep thread, list and title in step.
 */
#include "reader/article_text.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/parse_line.h"
#include "common/settings.h"
#include "common/trace_frame.h"
#include "common/unicode_text.h"
#include "platform/file.h"
#include "reader/model_observer.h"
#include "reader/news_group.h"
#include "reader/progress.h"
#include "reader/reader_state.h"
#include "reader/thread_list.h"

namespace tavik {
namespace {

const char* const kNone = " ** none ** ";
const char* const kNoOrganisation = " ** none **";
const char* const kUnknownId = " ** unknown ** ";
const char* const kOutOfMemory = " ** Out of Memory **";
const char* const kWorld = "world";
const char* const kEmpty = "";
// Indexed by the low three flag bits, so the highest bit set decides: 0 gives U, 1 gives R, 2 and
// 3 give K, 4 to 7 give D.
constexpr char kStatusLetters[] = "URKKDDDD";
constexpr std::size_t kMaxReplyAddress = 80;

bool isBreak(char c) {
  return c == ' ' || c == '\t' || std::ispunct(static_cast<unsigned char>(c)) != 0;
}

// The result is used as a C string, without the length value() carries: load has put a NUL at the
// line's end before it matches, so reading stops there at the latest.
const char* valueOr(const CharPtrParseLine& matcher, const char* otherwise) {
  return matcher.found() ? matcher.value().data() : otherwise;
}

// Cells of the non-ASCII character at *at, which is moved past it.
int wideCellsAt(const char*& at) {
  // The text ends in a NUL, which no sequence goes past.
  std::size_t length = 1;
  while (length < 4 && at[length] != '\0') ++length;
  std::size_t bytes;
  const int cells = charCells(decodeUtf8(std::string_view(at, length), 0, &bytes));
  at += bytes;
  return cells;
}

// Cells of the character at *at, which is moved past it.
inline int cellsAt(const char*& at) {
  if (static_cast<unsigned char>(*at) < 0x80) {
    ++at;
    return 1;
  }
  return wideCellsAt(at);
}

// The place of cell column `column` in [start, end): the character that
// covers it, or end.
char* atColumn(char* start, char* end, int column) {
  // Columns count from 0, so column 3 in two characters of two cells each is covered by the second
  // one, cells 2 and 3. A text of exactly column cells gives end, which lets load leave a line
  // that just fits alone.
  const char* at = start;
  int cells = 0;
  while (at < end) {
    const char* here = at;
    cells += cellsAt(at);
    if (cells > column) return const_cast<char*>(here);
  }
  return end;
}

}  // namespace

ArticleText::ArticleText(ReaderState& state, Thread& thread, int position, const ArticleRef& article,
                         Progress& progress)
    : state_(state), thread_(thread), article_(article), position_(position) {
  TAVIK_TRACE("ArticleText::ArticleText", "tavart");
  ArticleTextBlock block = group().readArticle(article_.entry);
  int32_t length = block.length;
  takeText(std::move(block));
  // The stored block's length does not apply to decoded text; load needs the size of the buffer it
  // walks, for progress and for finding the end separator.
  if (decoded_) length = static_cast<int32_t>(shownText_.size());
  load(length, progress);
}

ArticleText::~ArticleText() = default;

NewsGroup& ArticleText::group() const { return thread_.list().group(); }

void ArticleText::takeText(ArticleTextBlock block) {
  if (!block.alert.empty()) alerts_.push_back(std::move(block.alert));
  // The old lines point into the buffers replaced below, so they go first.
  lines_.clear();
  text_ = std::move(block.text);
  decoded_ = false;
  shownText_.clear();
  decodedCopy_.clear();
  attachments_.clear();
  if (text_ == nullptr) return;
  DecodedArticle article = decodeArticle(std::string_view(text_.get(), static_cast<std::size_t>(block.length)),
                                         state_.settings().unlabelledCharset.value());
  if (!article.changed) return;
  decoded_ = true;
  // Copied before load writes NULs into shownText_; quoteDecoded needs the newlines still in
  // place.
  decodedCopy_ = article.text;
  shownText_ = std::move(article.text);
  attachments_ = std::move(article.attachments);
}

char* ArticleText::textStart() const {
  if (text_ == nullptr) return nullptr;
  return decoded_ ? const_cast<char*>(shownText_.c_str()) : text_.get();
}

bool ArticleText::reloadFrom(const std::string& path, Progress& progress) {
  TAVIK_TRACE("ArticleText::reloadFrom", "tavart");
  std::unique_ptr<File> file = File::open(path, "rb");
  if (file == nullptr) return false;
  ArticleTextBlock block = group().readArticle(*file);
  int32_t length = block.length;
  takeText(std::move(block));
  if (decoded_) length = static_cast<int32_t>(shownText_.size());
  load(length, progress);
  return true;
}

std::vector<std::string> ArticleText::takeAlerts() {
  std::vector<std::string> alerts;
  alerts.swap(alerts_);
  return alerts;
}

int ArticleText::tabWidth() const {
  int width = state_.settings().tabWidth.value();
  // At least 1, because measure and displayText divide by it.
  return width < 1 ? 1 : width;
}

// Trailing blanks do not count: with tabs of 8, "ab", a tab, "c" and two spaces goes to column 2,
// then 8, then 9, and the width is 9. The result is capped because a wide character can step past
// kMaxColumns, and so it fits 16 bits.
uint16_t ArticleText::measure(const char* line) const {
  const int tab = tabWidth();
  int column = 0;
  int last = 0;
  for (const char* at = line; *at != '\0' && column < kMaxColumns;) {
    const unsigned char c = static_cast<unsigned char>(*at);
    if (c == '\t') {
      column = (column / tab + 1) * tab;
      ++at;
    } else if (c < 0x80) {
      ++column;
      ++at;
      if (c != ' ') last = column;
    } else {
      column += wideCellsAt(at);
      last = column;
    }
  }
  return static_cast<uint16_t>(last < kMaxColumns ? last : kMaxColumns);
}

void ArticleText::load(int32_t length, Progress& progress) {
  TAVIK_TRACE("ArticleText::load", "tavart");
  const uint16_t flags = ParseLine::kSkipRe;
  CharPtrParseLine from("From:", flags), replyTo("Reply-To:", flags),
      organisation("Organisation:", flags), organization("Organization:", flags),
      messageId("Message-ID:", flags), references("References:", flags),
      distribution("Distribution:", flags), followupTo("Followup-To:", flags),
      subject("Subject:", flags), newsgroups("Newsgroups:", flags);
  const ParseLineList matchers = {&from,         &replyTo,    &organisation, &organization,
                                  &messageId,    &references, &distribution, &followupTo,
                                  &subject,      &newsgroups};
  resetAll(matchers);
  lines_.clear();
  headerLines_ = 0;
  headerEnded_ = false;
  bodyStart_ = nullptr;
  textEnd_ = nullptr;
  hScroll_ = 0;
  widest_ = 0;
  unselect();

  char* const text = textStart();
  if (text == nullptr) length = 0;
  const bool showProgress = length > kProgressAbove;
  if (showProgress) progress.start("Loading article", length);

  const int wrap = state_.settings().wordWrap.value();
  // Only a line starting in the last 12 bytes is tested as the separator, so similar text earlier
  // in the body is kept; in a text shorter than that the mark is negative and each line is tested.
  const int32_t endMark = length - 12;
  bool inHeader = true;
  char* at = text;
  while (at != nullptr && *at != '\0') {
    char* const start = at;
    char* end = start + std::strcspn(start, "\r\n");
    bool wrapped = false;
    // Columns are cells: a line is never cut inside a character, and a
    // line of fewer bytes than wrap has fewer cells too.
    char* column = !inHeader && wrap > 0 && end - start > wrap ? atColumn(start, end, wrap) : end;
    // With wrap 10, "hello brave world" has its column at the last letter of "brave"; the search
    // goes back to the first blank, leaving "hello". The rest, "brave world", is 11 cells and is
    // cut the same way into "brave" and "world". Header lines are not wrapped, so each stays whole
    // for the matchers.
    if (column < end) {
      // Break at the last blank or punctuation up to column wrap; a line
      // with none there breaks at the first one after it. Both are ASCII,
      // so a cut never falls inside a character.
      char* cut = nullptr;
      // Starts at column itself, because a blank there still leaves a full line of wrap cells, and
      // stops short of start, where a cut would give an empty line.
      for (char* p = column; p > start; --p) {
        if (isBreak(*p)) {
          cut = p;
          break;
        }
      }
      for (char* p = column + 1; cut == nullptr && p < end; ++p) {
        if (isBreak(*p)) cut = p;
      }
      if (cut != nullptr) {
        end = cut;
        wrapped = true;
      }
    }
    at = end;
    if (wrapped) {
      *at++ = '\0';
    } else {
      if (*at == '\r') *at++ = '\0';
      if (*at == '\n') *at++ = '\0';
    }
    if (showProgress) progress.advance(static_cast<int32_t>(at - text));
    const std::string_view line(start, std::strlen(start));
    // Left out before it is stored, so it does not count in headerLines_.
    if (inHeader && startsWithNoCase(line, "!# rnews")) continue;
    if (start - text >= endMark && group().endSeparator(line) == 0) {
      // Moving back to the line's start keeps the separator outside textEnd_, and so out of
      // rot13's reach.
      at = start;
      break;
    }
    lines_.push_back(ArticleLine{start, measure(start)});
    if (lines_.back().width > widest_) widest_ = lines_.back().width;
    if (!headerEnded_) {
      if (line.empty()) {
        // Five header lines and the blank one make a size of 6, so headerLines_ is 5, the blank
        // line's index.
        headerLines_ = static_cast<int>(lines_.size()) - 1;
        headerEnded_ = true;
        bodyStart_ = at;
        inHeader = false;
      } else {
        matchAll(matchers, true, line);
      }
    }
    if (lowMemory()) {
      alerts_.push_back("Low on memory - only part of article read");
      break;
    }
  }
  textEnd_ = at;
  if (showProgress) progress.finish();

  replyTo_ = valueOr(replyTo, valueOr(from, kNone));
  organisation_ = valueOr(organisation, valueOr(organization, kNoOrganisation));
  messageId_ = valueOr(messageId, kUnknownId);
  newsgroups_ = valueOr(followupTo, valueOr(newsgroups, group().name().c_str()));
  subject_ = text == nullptr ? kOutOfMemory : valueOr(subject, kNone);
  references_ = valueOr(references, kEmpty);
  distribution_ = valueOr(distribution, kWorld);

  title_.assign(1, statusLetter());
  title_ += ':';
  title_.append(cutToCells(subject_, kTitleSubject));

  attachmentLines_.assign(attachments_.size(), -1);
  std::size_t next = 0;
  for (int i = 0; i < lineCount() && next < attachments_.size(); ++i) {
    // Matches by address: splitting overwrites bytes but never moves them, so an offset in the
    // decoded text still marks a line's start. Both lists run in text order, hence one pass. If a
    // listed line was not laid out, as after the low-memory stop, that attachment and the later
    // ones keep -1.
    if (lines_[static_cast<std::size_t>(i)].text == text + attachments_[next].lineOffset) {
      attachmentLines_[next++] = i;
    }
  }
}

int ArticleText::attachmentOnLine(int line) const {
  for (std::size_t i = 0; i < attachmentLines_.size(); ++i) {
    // The test on line keeps -1 from matching an attachment that has no line.
    if (attachmentLines_[i] == line && line >= 0) return static_cast<int>(i);
  }
  return -1;
}

bool ArticleText::saveAttachment(int index, const std::string& path) const {
  TAVIK_TRACE("ArticleText::saveAttachment", "tavart");
  if (index < 0 || static_cast<std::size_t>(index) >= attachments_.size()) return false;
  std::unique_ptr<File> out = File::open(path, "wbp");
  if (out == nullptr) return false;
  const std::string& data = attachments_[static_cast<std::size_t>(index)].data;
  out->write(data.data(), data.size());
  return !out->error() && out->close();
}

char ArticleText::statusLetter() const { return kStatusLetters[group().flags(article_.number) & 7]; }

std::string_view ArticleText::lineText(int index) const {
  if (index < 0 || index >= lineCount()) return std::string_view();
  return lines_[static_cast<std::size_t>(index)].text;
}

int ArticleText::lineWidth(int index) const {
  if (index < 0 || index >= lineCount()) return 0;
  return lines_[static_cast<std::size_t>(index)].width;
}

int ArticleText::itemWidth(int index) const {
  int width = lineWidth(index);
  return width < kItemWidthCap ? width : kItemWidthCap;
}

std::string ArticleText::displayText(int index, int columns) const {
  std::string shown;
  if (index < 0 || index >= lineCount() || columns <= 0) return shown;
  int last = hScroll_ + columns;
  if (last > kMaxColumns) last = kMaxColumns;
  const int tab = tabWidth();
  int column = 0;
  for (const char* at = lines_[static_cast<std::size_t>(index)].text; *at != '\0' && column < last;) {
    if (*at == '\t') {
      int stop = (column / tab + 1) * tab;
      if (stop > last) stop = last;
      // A tab reaching from column 2 to 8 with an offset of 5 gives three blanks, for columns 5 to
      // 7.
      for (; column < stop; ++column) {
        if (column >= hScroll_) shown += ' ';
      }
      ++at;
      continue;
    }
    const char* const from = at;
    const int cells = cellsAt(at);
    // A wide character cut by either edge is shown as blanks; a combining
    // mark goes with the character before it.
    if (column >= hScroll_ && column + cells <= last) {
      // A mark of no cells with nothing shown yet belongs to a character off the left edge and is
      // dropped.
      if (cells > 0 || !shown.empty()) shown.append(from, static_cast<std::size_t>(at - from));
    } else {
      // A two-cell character at column 4 with an offset of 5 gives one blank, so what follows
      // stays in its column.
      for (int c = std::max(column, hScroll_); c < std::min(column + cells, last); ++c) shown += ' ';
    }
    column += cells;
  }
  return shown;
}

bool ArticleText::scrollHome() {
  if (hScroll_ == 0) return false;
  hScroll_ = 0;
  return true;
}

// A widest line of 100 in 78 columns gives offset 22, where scrollRight stops too. This never
// moves left: at or past that offset, or when the widest line fits, it returns false.
bool ArticleText::scrollEnd(int innerWidth) {
  if (widest_ - innerWidth <= hScroll_) return false;
  hScroll_ = widest_ - innerWidth;
  return true;
}

bool ArticleText::scrollLeft() {
  if (hScroll_ == 0) return false;
  --hScroll_;
  return true;
}

bool ArticleText::scrollRight(int innerWidth) {
  if (widest_ <= hScroll_ + innerWidth) return false;
  ++hScroll_;
  return true;
}

bool ArticleText::quote(File& out, QuoteKind kind, std::string_view leadIn, bool includeHeader) {
  TAVIK_TRACE("ArticleText::quote", "tavart");
  int skip = includeHeader ? 0 : headerLines_ + 1;
  switch (kind) {
    case kFollowUp:
      out.printf("In article %s %s writes:\n", messageId_, replyTo_);
      break;
    case kMailReply:
      out.printf("In article %s you write:\n", messageId_);
      break;
    case kForward:
      break;
    case kSaveToFile:
      skip = 0;
      break;
  }
  // What a person reads is quoted: the decoded text when there is one.
  bool written = decoded_ ? quoteDecoded(out, skip, leadIn) : group().quote(out, article_.entry, skip, leadIn);
  if (kind == kSaveToFile) out.write("\n");
  return written && !out.error();
}

bool ArticleText::quoteDecoded(File& out, int skip, std::string_view leadIn) const {
  // Reads the copy, so neither the NULs nor a rot13 of the shown text reach what is written.
  std::string_view text(decodedCopy_);
  bool leading = true;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (skip > 0) {
      --skip;
      continue;
    }
    if (leading && startsWithNoCase(line, "!# rnews")) continue;
    leading = false;
    out.write(leadIn);
    out.write(line);
    out.write("\n");
  }
  return !out.error();
}

std::string ArticleText::replyAddress() const {
  TAVIK_TRACE("ArticleText::replyAddress", "tavart");
  std::string_view from(replyTo_);
  std::string_view address;
  std::size_t open = from.find('<');
  if (open != std::string_view::npos) {
    address = from.substr(open + 1);
    address = address.substr(0, address.find('>'));
  } else {
    // The default " ** none ** " starts with a blank, so it gives an empty address.
    address = from.substr(0, from.find_first_of(" \t()<>[]"));
  }
  return std::string(address.substr(0, kMaxReplyAddress));
}

void ArticleText::rot13() {
  TAVIK_TRACE("ArticleText::rot13", "tavart");
  if (bodyStart_ == nullptr) return;
  char* const text = textStart();
  // Rebuilt from the offset because bodyStart_ points to const. The NULs between lines and the
  // bytes of non-ASCII characters are not letters, so the lines and their widths stay valid.
  for (char* at = text + (bodyStart_ - text); at < textEnd_; ++at) {
    const char c = *at;
    const bool lower = c >= 'a' && c <= 'z';
    const bool upper = c >= 'A' && c <= 'Z';
    if (!lower && !upper) continue;
    const char folded = upper ? c : static_cast<char>(c - 'a' + 'A');
    *at = static_cast<char>(folded < 'N' ? c + 13 : c - 13);
  }
}

bool ArticleText::findNextLine(const std::function<bool(std::string_view)>& matches) {
  TAVIK_TRACE("ArticleText::findNextLine", "tavart");
  for (int i = selected() + 1; i < lineCount(); ++i) {
    if (matches(lineText(i))) return select(i);
  }
  return false;
}

uint8_t ArticleText::setStatus(uint8_t bits) {
  TAVIK_TRACE("ArticleText::setStatus", "tavart");
  // The flags must change first, since statusLetter reads them back from the group.
  uint8_t changed = group().setBits(article_.number, bits);
  statusChanged(changed, true, true);
  return changed;
}

uint8_t ArticleText::clearStatus(uint8_t bits) {
  TAVIK_TRACE("ArticleText::clearStatus", "tavart");
  uint8_t changed = group().clearBits(article_.number, bits);
  statusChanged(changed, false, true);
  return changed;
}

void ArticleText::activate() {
  hScroll_ = 0;
  // setBits returns just the bits it changed, so an article already read is not counted again.
  statusChanged(group().setBits(article_.number, kReadFlag), true, false);
}

void ArticleText::statusChanged(uint8_t changed, bool set, bool updateTitle) {
  if (changed & kReadFlag) {
    if (set) {
      thread_.articleRead();
    } else {
      thread_.articleUnread();
    }
    thread_.list().changed();
  }
  // Going from flags 2 to 3 keeps the letter K, so the observer is not called; it hears just of a
  // visible change.
  if (updateTitle && !title_.empty() && title_[0] != statusLetter()) {
    title_[0] = statusLetter();
    state_.observer().articleTitleChanged(*this);
  }
}

std::string ArticleText::groupLineText() const {
  char line[160];
  std::snprintf(line, sizeof line, "Group: %-40s Lines: %-4d Art: %5d of %-5d", group().name().c_str(),
                lineCount(), position_, thread_.count());
  return line;
}

std::string ArticleText::fromLineText() const {
  // Lengths are cells: a name is never cut inside a character.
  const std::string_view from = cutToCells(replyTo_, 60);
  // Sender and organisation share 66 cells: a sender of 20 leaves 46, one cut at 60 leaves 6.
  const std::string_view organisation = cutToCells(organisation_, 66 - textCells(from));
  std::string line = "From: ";
  line.append(from);
  line += " at ";
  line.append(organisation);
  return line;
}

}  // namespace tavik
