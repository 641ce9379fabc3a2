/*
 * Holds the header fields of the outgoing message in one process-wide array and fills them from
 * the settings, the caller's text and the article being answered. prepareHeader first copies and
 * filters what it is given, then stores each field through setHeaderField, with appendWord joining
 * the references. completeReplyTo belongs after the user's editing, since it extends whatever
 * Reply-To then holds. The fields are shared without a lock, so one message is prepared at a time.
 */
#include "message/header_fields.h"

#include <array>

#include "common/settings.h"
#include "common/trace_frame.h"

namespace tavik {
namespace {

// The position of a row is its HeaderField value, so rows and enum must change together. A row too
// few would still compile and leave a null label at the end.
constexpr std::array<HeaderFieldRow, kHeaderFieldCount> kRows = {{
    {"To/Groups", 200},
    {"Subject:", 60},
    {"From:", 20},
    {"Full name", 40},
    {"Reply-To:", 64},
    {"References:", 200},
    {"Keywords:", 64},
    {"Summary:", 64},
    {"Distribution:", 20},
    {"Followup-To:", 64},
    {"Cc:", 200},
    {"Bcc:", 200},
}};

std::array<std::string, kHeaderFieldCount>& fields() {
  // Built on the first call, so the fields can be used whatever the order of static
  // initialisation.
  static std::array<std::string, kHeaderFieldCount> values;
  return values;
}

}  // namespace

// index must lie from 0 to kHeaderFieldCount - 1; neither this lookup nor the field accessors
// below check it.
const HeaderFieldRow& headerFieldRow(int index) { return kRows[index]; }

std::string& headerField(int index) { return fields()[index]; }

void setHeaderField(int index, std::string_view text) { fields()[index] = std::string(text); }

void clearHeaderFields() {
  for (std::string& value : fields()) value.clear();
}

std::string defaultReplyTo(const Settings& settings) {
  return settings.userId.value().substr(0, 10) + "@" + settings.nodeName.value().substr(0, 20) +
         "." + settings.domain.value().substr(0, 35);
}

// Overwrites what the three fields hold, whereas prepareHeader fills them only when they are
// empty.
void defaultHeaderValues(const Settings& settings) {
  setHeaderField(kFromField, settings.userId.value());
  setHeaderField(kFullNameField, settings.name.value());
  setHeaderField(kReplyToField, defaultReplyTo(settings));
}

// With maximum 200 the result has at most 199 characters: a buffer of 180, a blank and a word of
// 18 fit, a word of 19 leaves the buffer as it was. An empty buffer gets the separator too, so ""
// and "<a@b>" give " <a@b>". Testing maximum for 0 first keeps maximum - 1 from wrapping round.
void appendWord(std::string& buffer, std::string_view word, std::size_t maximum, char separator) {
  if (word.empty()) return;
  const std::size_t before = buffer.size();
  const bool separated = word.front() == separator || (!buffer.empty() && buffer.back() == separator);
  std::string grown = buffer;
  if (!separated) grown += separator;
  // The whole of it must stay below maximum (the terminator's place).
  if (maximum == 0 || grown.size() + word.size() > maximum - 1) {
    buffer.resize(before);
    return;
  }
  grown += word;
  buffer = std::move(grown);
}

std::string withoutControls(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\t') {
      kept += ' ';
    } else if (c == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80) {
      ++i;  // U+0080 to U+009F written in UTF-8
    } else if (c >= 0x20 && c != 0x7F) {
      // Bytes from 0x80 up pass, so other UTF-8 text survives. Line ends leave nothing behind:
      // "a", CR LF, tab, "b" becomes "a b".
      kept += static_cast<char>(c);
    }
  }
  return kept;
}

void prepareHeader(const Settings& settings, int mode, const ReplyContext* given,
                   std::string_view subjectText, std::string_view toGroupsText) {
  TAVIK_TRACE("editHeader", "tavpost");
  // What comes from the article (its subject, addresses, identifiers) goes
  // into header lines of ours: a line end or other control character
  // there would forge or break one.
  const std::string subject = withoutControls(subjectText);
  const std::string toGroups = withoutControls(toGroupsText);
  // Every input is copied before the first field is written, so a caller may pass views of the
  // fields themselves.
  ReplyContext clean;
  const ReplyContext* article = nullptr;
  if (given != nullptr) {
    clean = ReplyContext{withoutControls(given->references), withoutControls(given->messageId),
                         withoutControls(given->distribution)};
    article = &clean;
  }
  setHeaderField(kToGroups, toGroups);
  // A value left from the previous message wins over the setting; a changed setting shows only
  // once the field is empty or defaultHeaderValues runs.
  if (headerField(kFromField).empty()) setHeaderField(kFromField, settings.userId.value());
  if (headerField(kFullNameField).empty()) setHeaderField(kFullNameField, settings.name.value());
  if (headerField(kReplyToField).empty()) setHeaderField(kReplyToField, defaultReplyTo(settings));
  if (isMailMode(mode)) {
    setHeaderField(kCcField, settings.mailCC.value());
    setHeaderField(kBccField, settings.mailBCC.value());
  } else {
    setHeaderField(kCcField, settings.newsCC.value());
    setHeaderField(kBccField, settings.newsBCC.value());
    setHeaderField(kDistributionField, article != nullptr ? article->distribution : "world");
    const std::string& groups = headerField(kToGroups);
    // "comp.lang.c, comp.std.c" ends its first name at 11 and has more after it, so Followup-To
    // becomes "comp.lang.c". A single group, even with a trailing blank, leaves it empty.
    std::size_t end = groups.find_first_of(" \t,");
    std::string first = groups.substr(0, end);
    // More than one group: replies go to the first unless the poster
    // says otherwise.
    bool more = end != std::string::npos &&
                groups.find_first_not_of(" \t,", end) != std::string::npos;
    setHeaderField(kFollowupToField, more && first.size() < 64 ? first : "");
  }
  setHeaderField(kSubjectField, subject);
  if (article != nullptr) {
    std::string references = article->references.substr(0, kRows[kReferencesField].maxLength);
    appendWord(references, article->messageId, kRows[kReferencesField].maxLength, ' ');
    setHeaderField(kReferencesField, references);
  } else {
    setHeaderField(kReferencesField, "");
  }
  setHeaderField(kKeywordsField, "");
  setHeaderField(kSummaryField, "");
}

void completeReplyTo(const Settings& settings) {
  std::string& replyTo = headerField(kReplyToField);
  if (replyTo.empty() || replyTo.find('@') != std::string::npos) return;
  // The new text is complete before the field is assigned, which matters because replyTo refers to
  // that same field.
  setHeaderField(kReplyToField,
                 replyTo + "@" + settings.nodeName.value() + "." + settings.domain.value());
}

}  // namespace tavik
