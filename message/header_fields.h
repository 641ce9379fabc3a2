#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavik {

class Settings;

// What a message is: news goes to groups (through the gateway), mail and
// forwards to addresses. A forward differs from mail only in its subject
// prefix and its dialog title.
enum PostingMode { kNewsMode = 0, kMailMode = 1, kForwardMode = 2 };

inline bool isMailMode(int mode) { return mode != kNewsMode; }

// The twelve header fields every outgoing message is written from, by index.
enum HeaderField {
  kToGroups = 0,
  kSubjectField = 1,
  kFromField = 2,
  kFullNameField = 3,
  kReplyToField = 4,
  kReferencesField = 5,
  kKeywordsField = 6,
  kSummaryField = 7,
  kDistributionField = 8,
  kFollowupToField = 9,
  kCcField = 10,
  kBccField = 11,
  kHeaderFieldCount = 12
};

// A field's prompt in the header dialog (also the keyword written before
// its value) and its capacity in characters.
struct HeaderFieldRow {
  const char* label;
  std::size_t maxLength;
};
const HeaderFieldRow& headerFieldRow(int index);

// The process-wide fields. From, Full name and Reply-To carry over from one
// message to the next; editing a message refills the others.
std::string& headerField(int index);
// Stores the text whole. A field's capacity limits what is typed into it
// (the header dialog); a value the program sets or reads back from the
// queue is never cut, so an address or a group name is never sent cut.
void setHeaderField(int index, std::string_view text);
// Empties every field (a test starts afresh).
void clearHeaderFields();

// What a reply takes from the article it answers.
struct ReplyContext {
  std::string references;
  std::string messageId;
  std::string distribution;  // "world" when the article had none
};

// text with every control character (C0, DEL, C1 in UTF-8) dropped and a
// tab made a blank, as a header field may hold it.
std::string withoutControls(std::string_view text);

// editHeader before its dialog: the fields filled for one message. Control
// characters in what it is given are dropped (withoutControls).
void prepareHeader(const Settings& settings, int mode, const ReplyContext* article,
                   std::string_view subject, std::string_view toGroups);

// "F3=Default Values": From, Full name and Reply-To from the settings.
void defaultHeaderValues(const Settings& settings);

// After the dialog: a bare user name in Reply-To gets "@" node.domain
// (whole, even past the field's limit).
void completeReplyTo(const Settings& settings);

// Appends word to buffer after a separator (none when the word starts with
// one or the non-empty buffer ends with one), keeping the buffer below
// maximum characters; a word that does not fit is dropped whole.
void appendWord(std::string& buffer, std::string_view word, std::size_t maximum, char separator);

// "user@node.domain" as Reply-To defaults to it: at most 10, 20 and 35
// characters of the three settings.
std::string defaultReplyTo(const Settings& settings);

}  // namespace tavik
