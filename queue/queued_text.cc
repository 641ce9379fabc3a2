/*
 * Loads a queued message back into the shared header fields, and builds its line for a list from
 * those fields. readQueuedText collects the header values in a local table, goes on to the body
 * from the same file position, and only then sets the fields. queuedDisplayText takes no entry of
 * its own, so it must follow the successful read of the entry it is to show.
 */
#include "queue/queued_text.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <strings.h>

#include "common/settings.h"
#include "common/trace_frame.h"
#include "message/header_fields.h"
#include "message/mime_message.h"
#include "message/mime_writing.h"
#include "platform/file.h"
#include "queue/queue_writer.h"

namespace tavik {
namespace {

constexpr std::size_t kMaxHeaderLine = 1023;

bool startsWithIgnoringCase(const std::string& line, const char* keyword) {
  std::size_t length = std::strlen(keyword);
  return line.size() >= length && ::strncasecmp(line.c_str(), keyword, length) == 0;
}

}  // namespace

int readQueuedText(const Settings& settings, const std::string& baseName, std::string* body,
                   std::string* failure) {
  TAVIK_TRACE("readQueued", "tavpost");
  const std::string path = queuePath(settings, baseName + ".txt");
  std::unique_ptr<File> text = File::open(path, "r");
  if (text == nullptr) {
    *failure = "Can't open mail text file\n" + path;
    return -1;
  }
  // Values come back whole: a field's limit is for typing, and a value cut
  // here (an expanded alias list, a long References) would be sent cut.
  struct Matcher {
    const char* keyword;
    std::string value;
    bool found = false;
  };
  // The enum below indexes this table, so both must keep the same order: kTo is 5 and matchers[5]
  // is "To:".
  Matcher matchers[] = {
      {"Newsgroups:", "", false},  {"Subject:", "", false}, {"From:", "", false},
      {"Reply-To:", "", false},    {"References:", "", false}, {"To:", "", false},
      {"Keywords:", "", false},    {"Summary:", "", false},    {"Distribution:", "", false},
      {"Followup-To:", "", false}, {"Cc:", "", false},         {"Bcc:", "", false},
  };
  enum { kNewsgroups, kSubject, kFrom, kReplyTo, kReferences, kTo, kKeywords, kSummary,
         kDistribution, kFollowupTo, kCc, kBcc };
  std::string line;
  bool quotedPrintable = false;
  const std::string& charset = settings.unlabelledCharset.value();
  while (text->readLine(line, kMaxHeaderLine)) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (line.empty()) break;
    // The first letter is left out so that both "Quoted-printable" and "quoted-printable" match.
    if (startsWithIgnoringCase(line, "Content-Transfer-Encoding:") &&
        line.find("uoted-printable") != std::string::npos) {
      quotedPrintable = true;
    }
    for (Matcher& matcher : matchers) {
      if (!startsWithIgnoringCase(line, matcher.keyword)) continue;
      std::size_t start = line.find_first_not_of(" \t", std::strlen(matcher.keyword));
      std::string value = start == std::string::npos ? "" : line.substr(start);
      // A full name in a comment is decoded on its own: encoded words
      // there stand beside parentheses.
      const std::size_t open = value.find('(');
      const std::size_t close = value.rfind(')');
      if (open != std::string::npos && close != std::string::npos && close > open) {
        value = value.substr(0, open + 1) + decodeHeaderText(value.substr(open + 1, close - open - 1), charset) +
                value.substr(close);
      }
      // Plain assignment, so a header that occurs twice keeps its last value.
      matcher.value = decodeHeaderText(value, charset);
      matcher.found = true;
      break;
    }
  }
  if (body != nullptr) {
    body->clear();
    char buffer[8192];
    for (;;) {
      std::size_t got = text->read(buffer, sizeof buffer);
      if (got == 0) break;
      body->append(buffer, got);
    }
    // Decoded only once the body is whole, because an escape such as "=3D" can be split between
    // two buffers.
    if (quotedPrintable) *body = decodeQuotedPrintable(*body);
  }

  const std::string& from = matchers[kFrom].value;
  std::size_t at = from.find('@');
  // For "u@h (Full Name)" this keeps "u", and the name found below is "Full Name". Without "@" the
  // position is npos, so the whole value is taken and the full name stays empty.
  setHeaderField(kFromField, from.substr(0, at));
  std::string fullName;
  if (at != std::string::npos) {
    std::size_t open = from.find('(', at);
    if (open != std::string::npos) {
      std::size_t close = from.find(')', open + 1);
      fullName = from.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
      fullName = decodeHeaderText(fullName, charset);
    }
  }
  // Set even when empty, as are the fields after it, so nothing from an entry read earlier stays
  // behind.
  setHeaderField(kFullNameField, fullName);
  setHeaderField(kSubjectField, matchers[kSubject].value);
  setHeaderField(kReplyToField, matchers[kReplyTo].value);
  setHeaderField(kReferencesField, matchers[kReferences].value);
  setHeaderField(kKeywordsField, matchers[kKeywords].value);
  setHeaderField(kSummaryField, matchers[kSummary].value);
  setHeaderField(kDistributionField, matchers[kDistribution].value);
  setHeaderField(kFollowupToField, matchers[kFollowupTo].value);
  setHeaderField(kCcField, matchers[kCc].value);
  setHeaderField(kBccField, matchers[kBcc].value);
  // A filled "To:" decides for mail even when "Newsgroups:" is there too, whose value is then not
  // used.
  const bool mail = !matchers[kTo].value.empty();
  setHeaderField(kToGroups, mail ? matchers[kTo].value : matchers[kNewsgroups].value);
  return mail ? 1 : 0;
}

std::string queuedDisplayText() {
  const std::string& to = headerField(kToGroups);
  const std::string& subject = headerField(kSubjectField);
  // A recipient text of 20 bytes leaves the subject 50; one of 60 is cut to 50 and leaves it 20.
  // The cap also keeps 70 - f from wrapping below zero.
  std::size_t f = std::min<std::size_t>(to.size(), 50);
  return subject.substr(0, 70 - f) + " (" + to.substr(0, f) + ")";
}

}  // namespace tavik
