#include "reader/article_text.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/parse_line.h"
#include "common/settings.h"
#include "common/trace_frame.h"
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
constexpr char kStatusLetters[] = "URKKDDDD";
constexpr std::size_t kMaxReplyAddress = 80;

bool isBreak(char c) {
  return c == ' ' || c == '\t' || std::ispunct(static_cast<unsigned char>(c)) != 0;
}

const char* valueOr(const CharPtrParseLine& matcher, const char* otherwise) {
  return matcher.found() ? matcher.value().data() : otherwise;
}

}  // namespace

ArticleText::ArticleText(ReaderState& state, Thread& thread, int position, const ArticleRef& article,
                         Progress& progress)
    : state_(state), thread_(thread), article_(article), position_(position) {
  TAVIK_TRACE("ArticleText::ArticleText", "tavart");
  ArticleTextBlock block = group().readArticle(article_.entry);
  const int32_t length = block.length;
  takeText(std::move(block));
  load(length, progress);
}

ArticleText::~ArticleText() = default;

NewsGroup& ArticleText::group() const { return thread_.list().group(); }

void ArticleText::takeText(ArticleTextBlock block) {
  if (!block.alert.empty()) alerts_.push_back(std::move(block.alert));
  lines_.clear();
  text_ = std::move(block.text);
}

bool ArticleText::reloadFrom(const std::string& path, Progress& progress) {
  TAVIK_TRACE("ArticleText::reloadFrom", "tavart");
  std::unique_ptr<File> file = File::open(path, "rb");
  if (file == nullptr) return false;
  ArticleTextBlock block = group().readArticle(*file);
  const int32_t length = block.length;
  takeText(std::move(block));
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
  return width < 1 ? 1 : width;
}

uint16_t ArticleText::measure(const char* line) const {
  const int tab = tabWidth();
  int column = 0;
  int last = 0;
  for (const char* at = line; *at != '\0' && column < kMaxColumns; ++at) {
    if (*at == '\t') {
      column = (column / tab + 1) * tab;
    } else {
      ++column;
      if (*at != ' ') last = column;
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

  char* const text = text_.get();
  if (text == nullptr) length = 0;
  const bool showProgress = length > kProgressAbove;
  if (showProgress) progress.start("Loading article", length);

  const int wrap = state_.settings().wordWrap.value();
  const int32_t endMark = length - 12;
  bool inHeader = true;
  char* at = text;
  while (at != nullptr && *at != '\0') {
    char* const start = at;
    char* end = start + std::strcspn(start, "\r\n");
    bool wrapped = false;
    if (!inHeader && wrap > 0 && end - start > wrap) {
      // Break at the last blank or punctuation up to column wrap; a line
      // with none there breaks at the first one after it.
      char* cut = nullptr;
      for (char* p = start + wrap; p > start; --p) {
        if (isBreak(*p)) {
          cut = p;
          break;
        }
      }
      for (char* p = start + wrap + 1; cut == nullptr && p < end; ++p) {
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
    if (inHeader && startsWithNoCase(line, "!# rnews")) continue;
    if (start - text >= endMark && group().endSeparator(line) == 0) {
      at = start;
      break;
    }
    lines_.push_back(ArticleLine{start, measure(start)});
    if (lines_.back().width > widest_) widest_ = lines_.back().width;
    if (!headerEnded_) {
      if (line.empty()) {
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
  title_.append(std::string_view(subject_).substr(0, kTitleSubject));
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
  auto put = [&](char c) {
    if (column >= hScroll_) shown += c;
    ++column;
  };
  for (const char* at = lines_[static_cast<std::size_t>(index)].text; *at != '\0' && column < last; ++at) {
    if (*at == '\t') {
      int stop = (column / tab + 1) * tab;
      if (stop > last) stop = last;
      while (column < stop) put(' ');
    } else {
      put(*at);
    }
  }
  return shown;
}

bool ArticleText::scrollHome() {
  if (hScroll_ == 0) return false;
  hScroll_ = 0;
  return true;
}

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
  bool written = group().quote(out, article_.entry, skip, leadIn);
  if (kind == kSaveToFile) out.write("\n");
  return written && !out.error();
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
    address = from.substr(0, from.find_first_of(" \t()<>[]"));
  }
  return std::string(address.substr(0, kMaxReplyAddress));
}

void ArticleText::rot13() {
  TAVIK_TRACE("ArticleText::rot13", "tavart");
  if (bodyStart_ == nullptr) return;
  for (char* at = text_.get() + (bodyStart_ - text_.get()); at < textEnd_; ++at) {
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
  int fromLength = static_cast<int>(std::strlen(replyTo_));
  if (fromLength > 60) fromLength = 60;
  int organisationLength = 66 - fromLength;
  char line[160];
  std::snprintf(line, sizeof line, "From: %.*s at %.*s", fromLength, replyTo_, organisationLength,
                organisation_);
  return line;
}

}  // namespace tavik
