// One message in the form mbox writers on this system use.

#include "mail/mbox_message.h"

#include <algorithm>
#include <cstdio>

#include "common/parse_line.h"
#include "mail/mail_boundary.h"
#include "newsbase/article_scanner.h"

namespace tavik {
namespace {

constexpr std::string_view kMailerDaemon = "MAILER-DAEMON";

// The line of text at `at` with its LF; `at` moves past it.
std::string_view nextLine(std::string_view text, std::size_t& at) {
  std::size_t end = text.find('\n', at);
  end = end == std::string_view::npos ? text.size() : end + 1;
  std::string_view line = text.substr(at, end - at);
  at = end;
  return line;
}

// The line of text that ends at end (just after its LF, or the text's end).
std::string_view lineBefore(std::string_view text, std::size_t end) {
  if (end == 0) return {};
  std::size_t start = end >= 2 ? text.rfind('\n', end - 2) : std::string_view::npos;
  start = start == std::string_view::npos ? 0 : start + 1;
  return text.substr(start, end - start);
}

std::string_view withoutLineEnd(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

bool isStatusLine(std::string_view line) { return startsWithNoCase(line, "Status:"); }

bool endsWithEmptyLine(std::string_view text) { return text.ends_with("\n\n") || text.ends_with("\n\r\n"); }

// A line an mbox reader would take for a quoted "From " line: ^>*From .
bool quotesFrom(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && line[at] == '>') ++at;
  return line.substr(at).starts_with(MailBoundary::kFromLine);
}

// text without a trailing old separator and the empty lines after it.
std::string_view withoutOldSeparator(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && isEmptyLine(lineBefore(text, end))) end -= lineBefore(text, end).size();
  const std::string_view last = lineBefore(text, end);
  if (end > 0 && isOldSeparator(last)) return text.substr(0, end - last.size());
  return text;
}

// Where the header that begins at `from` ends: the start of its ending
// line, or the text's end.
std::size_t headerEnd(std::string_view text, std::size_t from) {
  std::size_t at = from;
  while (at < text.size()) {
    const std::size_t start = at;
    if (endsHeader(nextLine(text, at))) return start;
  }
  return text.size();
}

// The first value of the header line keyword in header, without its line end.
std::string_view headerValue(std::string_view header, std::string_view keyword) {
  std::size_t at = 0;
  while (at < header.size()) {
    std::string_view line = nextLine(header, at);
    if (!startsWithNoCase(line, keyword)) continue;
    line = withoutLineEnd(line.substr(keyword.size()));
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    return line;
  }
  return {};
}

// The bare address of a header value: "Name <a@b>", "a@b (Name)", "a@b".
std::string_view addressOf(std::string_view value) {
  const std::size_t open = value.find('<');
  if (open != std::string_view::npos) {
    const std::size_t close = value.find('>', open);
    value = close == std::string_view::npos ? std::string_view() : value.substr(open + 1, close - open - 1);
  } else {
    const std::size_t comment = value.find('(');
    if (comment != std::string_view::npos) value = value.substr(0, comment);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    const std::size_t blank = value.find_first_of(" \t");
    if (blank != std::string_view::npos) value = value.substr(0, blank);
  }
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  // An address that would break the "From " line is none.
  for (char c : value) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return {};
  }
  return value;
}

void appendLine(std::string& out, std::string_view line, bool lfOnly) {
  if (lfOnly) {
    out += withoutLineEnd(line);
    out += '\n';
  } else {
    out += line;
  }
}

}  // namespace

std::string_view statusValue(bool read) { return read ? "RO" : "O"; }

bool statusNeedsLine(std::string_view header, bool read) {
  std::size_t at = 0;
  while (at < header.size()) {
    const std::string_view line = nextLine(header, at);
    if (!isStatusLine(line)) continue;
    std::string_view value = withoutLineEnd(line.substr(7));
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    if (line.ends_with("\r\n") && (value == "R" || value == "U")) return true;
    return (value.find('R') != std::string_view::npos) != read;
  }
  return read;
}

bool keepsStoredForm(std::string_view head, bool headIsWhole, std::string_view tail, bool read) {
  if (!isFromLine(head)) return false;
  std::size_t at = 0;
  nextLine(head, at);
  const std::size_t end = headerEnd(head, at);
  // A header longer than what was read is not looked through: rewritten.
  if (end == head.size() && !headIsWhole) return false;
  if (statusNeedsLine(head.substr(at, end - at), read)) return false;
  if (!endsWithEmptyLine(tail) || withoutOldSeparator(tail).size() != tail.size()) return false;
  // Nothing but empty lines seen: an old separator may lie before them.
  for (char c : tail) {
    if (c != '\n' && c != '\r') return true;
  }
  return false;
}

std::string fromLine(std::string_view header, std::time_t now) {
  std::string_view sender = addressOf(headerValue(header, "Return-Path:"));
  if (sender.empty()) sender = addressOf(headerValue(header, "From:"));
  if (sender.empty()) sender = kMailerDaemon;
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  struct tm local = {};
  localtime_r(&now, &local);
  char date[64];
  std::snprintf(date, sizeof date, "%s %s %2d %02d:%02d:%02d %d", kDays[(local.tm_wday % 7 + 7) % 7],
                kMonths[(local.tm_mon % 12 + 12) % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                local.tm_year + 1900);
  std::string line(MailBoundary::kFromLine);
  line += sender;
  line += ' ';
  line += date;
  line += '\n';
  return line;
}

std::string mboxMessage(std::string_view message, bool copied, bool read, std::time_t now) {
  const std::string_view text = withoutOldSeparator(message);
  const bool kept = copied && isFromLine(text);
  std::string out;
  out.reserve(text.size() + 96);
  std::size_t at = 0;
  if (isFromLine(text)) {
    appendLine(out, nextLine(text, at), !kept);
  }
  const std::size_t headerStart = at;
  const std::size_t end = headerEnd(text, headerStart);
  const std::string_view header = text.substr(headerStart, end - headerStart);
  if (!isFromLine(text)) out += fromLine(header, now);

  // The header, with the Status line of the read mark when one is due: in
  // place of the first one it had, else just before the header's end.
  const bool newStatus = !kept || statusNeedsLine(header, read);
  const std::string_view firstLine = text.substr(0, text.find('\n') + 1);
  std::string status = "Status: ";
  status += statusValue(read);
  status += kept && firstLine.ends_with("\r\n") ? "\r\n" : "\n";
  bool statusWritten = !newStatus;
  while (at < end) {
    const std::string_view line = nextLine(text, at);
    if (newStatus && isStatusLine(line)) {
      if (!statusWritten) out += status;
      statusWritten = true;
      continue;
    }
    if (kept ? isFromLine(line) : quotesFrom(line)) out += '>';
    appendLine(out, line, !kept);
  }
  if (!statusWritten) {
    if (!out.empty() && out.back() != '\n') out += '\n';
    out += status;
  }
  // The body; copied lines keep their quoting, entered ones get one more.
  while (at < text.size()) {
    const std::string_view line = nextLine(text, at);
    if (kept ? isFromLine(line) : quotesFrom(line)) out += '>';
    appendLine(out, line, !kept);
  }
  if (!out.empty() && out.back() != '\n') out += '\n';
  if (!endsWithEmptyLine(out)) out += '\n';
  return out;
}

IndexEntry describeMessage(std::string_view text, int64_t offset, HashString* subjectHash) {
  int64_t lineStart = 0;
  StringPosParseLine subject("Subject:", ArticleScanner::kSubjectLimit, lineStart);
  PosParseLine messageId("Message-ID:", lineStart);
  PosParseLine from("From:", lineStart);
  PosParseLine references("References:", lineStart);
  const ParseLineList matchers{&subject, &messageId, &from, &references};
  bool inHeader = false;
  std::size_t at = 0;
  while (at < text.size()) {
    lineStart = static_cast<int64_t>(at);
    const std::string_view line = nextLine(text, at).substr(0, ArticleScanner::kLineLimit);
    if (!inHeader && looksLikeHeaderLine(line)) inHeader = true;
    if (!inHeader) continue;
    if (endsHeader(line)) break;
    for (ParseLine* matcher : matchers) {
      if (matcher->mayMatch(line)) matcher->matchLine(line);
    }
  }
  auto distance = [](bool found, int64_t position) { return found ? static_cast<uint16_t>(position) : uint16_t{0}; };
  IndexEntry entry;
  entry.offset = static_cast<int32_t>(offset);
  // A message past 24 bits of length reads "up to the next message".
  entry.length = static_cast<uint32_t>(std::min<std::size_t>(text.size(), IndexEntry::kMaxLength));
  entry.subjectPos = distance(subject.found(), subject.position());
  entry.messageIdPos = distance(messageId.found(), messageId.position());
  entry.referencesPos = distance(references.found(), references.position());
  entry.fromPos = distance(from.found(), from.position());
  if (subjectHash != nullptr) *subjectHash = subjectFingerprint(subject.found() ? std::string_view(subject.value()) : "");
  return entry;
}

}  // namespace tavik
