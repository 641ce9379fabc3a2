/*
 * Turns a posting into numbered entries of the mail queue and reads an entry back for editing.
 * queueMessage takes a number from the sequence file for each destination host, then has
 * writeQueueFile produce the message text and the work file that lists the recipients. The message
 * headers come from the shared header fields, so these must be filled before queueMessage runs.
 * readQueued goes the other way: it parses an entry's text into the same fields and can put the
 * body in the posting file.
 */
#include "reader/mail_queue.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ctime>
#include <strings.h>

#include "common/checked_file.h"
#include "common/settings.h"
#include "common/trace_frame.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/file_time.h"
#include "message/header_fields.h"
#include "message/mime_message.h"
#include "message/mime_writing.h"
#include "message/message_writer.h"
#include "reader/reader_app.h"

namespace tavik {

const char kPostFile[] = "post.tmp";
const char kNothingInPostFile[] = "Nothing in post.tmp";

namespace {

constexpr char kSequenceFile[] = "sequence.seq";
constexpr char kTemporarySuffix[] = ".tmp";
constexpr std::size_t kMaxHeaderLine = 1023;

// The error is dropped because this is cleanup after a failure; callers report the first error,
// which matters more.
void removeQuietly(const std::string& path) {
  int error = 0;
  FileSystem::current().remove(path, &error);
}

bool startsWithIgnoringCase(const std::string& line, const char* keyword) {
  std::size_t length = std::strlen(keyword);
  return line.size() >= length && ::strncasecmp(line.c_str(), keyword, length) == 0;
}

// Opens the sequence file, creating it holding 1 when missing. created
// tells which.
std::unique_ptr<File> openSequence(const std::string& path, bool* created) {
  *created = false;
  // "r+" neither creates nor empties the file, so an existing number survives; "w+" below is
  // reached only when this open fails.
  std::unique_ptr<File> sequence = File::open(path, "r+");
  if (sequence != nullptr) return sequence;
  CheckedFile fresh;
  if (!fresh.open(path, "w+", "mail sequence file")) return nullptr;
  fresh->printf("1\n");
  if (!fresh->sync()) {
    alert("Error writing mail sequence file\n" + path + "\n" + errorText(fresh->lastError()));
    return nullptr;
  }
  *created = true;
  return fresh.release();
}

}  // namespace

std::string queuePath(const Settings& settings, const std::string& name) {
  return settings.mailQueue.path(name);
}

long nextSequence(File& sequence) {
  TAVIK_TRACE("nextSequence", "tavpost");
  std::string line;
  long last = 0;
  if (sequence.seek(0) && sequence.readLine(line, 32)) {
    char* end = nullptr;
    last = std::strtol(line.c_str(), &end, 10);
    // No digits at all (end still at the start) or a negative number counts as 0, so numbering
    // begins again at 1.
    if (end == line.c_str() || last < 0) last = 0;
  }
  // Reading an empty file runs into its end; that state is cleared before the same file is
  // written.
  sequence.clearError();
  long next = last + 1;
  // Truncating first removes whatever followed the old number: "12 junk" becomes just "13", with
  // no rest of the old line behind it. The number is handed out only if all four steps succeed.
  if (!sequence.seek(0) || !sequence.truncate(0) || !sequence.printf("%ld\n", next) ||
      !sequence.sync()) {
    return -1;
  }
  return next;
}

std::string hostOf(const std::string& address, const Settings& settings) {
  std::size_t at = address.find('@');
  // Without "@" the address is a local user: with node n and domain d the host is "n.d", the same
  // form that the sender line uses.
  if (at != std::string::npos) return address.substr(at + 1);
  return settings.nodeName.value() + "." + settings.domain.value();
}

bool writeQueueFile(const std::string& path, const char* description,
                    const std::function<bool(File&)>& fill) {
  // The suffix goes on the full path, so the temporary is in the same directory and the rename
  // does not have to move data between file systems.
  const std::string temporary = path + kTemporarySuffix;
  CheckedFile file;
  if (!file.open(temporary, "w", description)) return false;
  bool written = fill(*file) && !file->error() && file->sync();
  // Taken before close so that the alert can name the write's own error; a failing rename replaces
  // it with its own.
  int error = file->lastError();
  // close stands on the left of && so that it runs even when writing failed.
  written = file->close() && written;
  if (written && !FileSystem::current().rename(temporary, path, &error)) written = false;
  if (!written) {
    removeQuietly(temporary);
    alert(std::string("Error writing ") + description + "\n" + path + "\n" + errorText(error));
  }
  return written;
}

bool queueMessage(const Settings& settings, int mode, int lineCount, const RecipientList& recipients,
                  File& body, std::string* lastTextFile) {
  TAVIK_TRACE("queueMessage", "tavpost");
  const std::string sequencePath = queuePath(settings, kSequenceFile);
  // The sequence file's time says whether a posting was queued in this
  // second already (by this or another run): then the Message-ID takes the
  // entry number too. A second back is counted as well, for file systems
  // whose clock lags the system's by a tick.
  std::optional<ModificationTime> lastChange = modificationTime(sequencePath);
  bool created = false;
  std::unique_ptr<File> sequence = openSequence(sequencePath, &created);
  if (sequence == nullptr) return false;
  const int64_t postingTime = static_cast<int64_t>(std::time(nullptr));
  // An empty list queues nothing and counts as success. The check must come before the --next
  // below, which would wrap around from 0.
  if (recipients.empty()) return true;
  // With a last change at second 1000, a posting at 1001 is crowded and one at 1002 is not. A
  // sequence file created just now proves no earlier posting, so it never counts.
  const bool crowded = !created && lastChange && lastChange->seconds >= postingTime - 1;
  std::string messageId;

  // From the end: first the local addresses, then the others host by host.
  std::size_t next = recipients.size();
  const std::string* current = &recipients[--next];
  std::string host = hostOf(*current, settings);
  // Must happen before the first writeMessage, which takes the "To:" or "Newsgroups:" line from
  // this field.
  if (headerField(kToGroups).empty()) setHeaderField(kToGroups, *current);
  // One pass per destination host. With a and b on host x and c on host y, sorted in that order,
  // the first pass writes an entry for y with c, the second an entry for x with b and then a. Here
  // next counts the recipients in front of current that have no entry yet.
  while (current != nullptr) {
    long number = nextSequence(*sequence);
    if (number < 0) {
      alert("Error writing mail sequence file\n" + sequencePath + "\n" +
            errorText(sequence->lastError()));
      return false;
    }
    // Set in the first pass only, so later hosts' entries carry the same ID, including the first
    // entry's number when crowded.
    if (messageId.empty()) messageId = postingMessageId(settings, postingTime, crowded ? number : -1);
    const std::string textPath = queuePath(settings, std::to_string(number) + ".txt");
    const std::string workPath = queuePath(settings, std::to_string(number) + ".wrk");
    if (lastTextFile != nullptr) *lastTextFile = textPath;
    // The body can be copied again for each host because writeMessage rewinds it first.
    bool text = writeQueueFile(textPath, "mail text file", [&](File& out) {
      return writeMessage(body, out, postingTime, messageId, lineCount, mode, settings);
    });
    if (!text) return false;
    const std::string* ending = nullptr;
    std::string endingHost;
    // The lines are host, sender, then recipients. While writing them the lambda also looks for
    // where this host's run ends, and leaves the result in next, ending and endingHost for the
    // code after it, so it must run exactly once per entry.
    bool work = writeQueueFile(workPath, "mail work file", [&](File& out) {
      out.printf("%s\n", host.c_str());
      out.printf("%s@%s.%s\n", settings.userId.value().c_str(), settings.nodeName.value().c_str(),
                 settings.domain.value().c_str());
      out.printf("%s\n", current->c_str());
      std::size_t at = next;
      while (at > 0) {
        const std::string& candidate = recipients[at - 1];
        std::string candidateHost = hostOf(candidate, settings);
        // Host names are compared without regard to case. Only neighbours are joined, so in an
        // unsorted list a host that turns up again later gets a second entry.
        if (::strcasecmp(candidateHost.c_str(), host.c_str()) != 0) {
          ending = &candidate;
          endingHost = candidateHost;
          break;
        }
        out.printf("%s\n", candidate.c_str());
        --at;
      }
      next = at;
      return !out.error();
    });
    if (!work) {
      // A text without its work file has no recipients, so it is taken back. The number stays
      // used, which leaves a gap in the sequence.
      removeQuietly(textPath);
      return false;
    }
    // The recipient that ended the run becomes current and is written by the next pass itself, so
    // it no longer belongs to the remaining ones.
    if (ending != nullptr) --next;
    current = ending;
    host = endingHost;
  }
  return true;
}

int readQueued(const Settings& settings, const std::string& baseName, bool writeBody) {
  TAVIK_TRACE("readQueued", "tavpost");
  const std::string path = queuePath(settings, baseName + ".txt");
  std::unique_ptr<File> text = File::open(path, "r");
  if (text == nullptr) {
    alert("Can't open mail text file\n" + path);
    return -1;
  }
  struct Matcher {
    const char* keyword;
    std::size_t keep;
    std::string value;
    bool found = false;
  };
  // The rows must stay in the order of the enum below, which indexes them. Matching itself does
  // not depend on order: keywords are compared at the start of the line, so "To:" does not catch
  // "Reply-To:".
  Matcher matchers[] = {
      {"Newsgroups:", headerFieldRow(kToGroups).maxLength, "", false},
      {"Subject:", headerFieldRow(kSubjectField).maxLength, "", false},
      {"From:", headerFieldRow(kFromField).maxLength, "", false},
      {"Reply-To:", headerFieldRow(kReplyToField).maxLength, "", false},
      {"References:", headerFieldRow(kReferencesField).maxLength, "", false},
      {"To:", headerFieldRow(kToGroups).maxLength, "", false},
      {"Keywords:", headerFieldRow(kKeywordsField).maxLength, "", false},
      {"Summary:", headerFieldRow(kSummaryField).maxLength, "", false},
      {"Distribution:", headerFieldRow(kDistributionField).maxLength, "", false},
      {"Followup-To:", headerFieldRow(kFollowupToField).maxLength, "", false},
      {"Cc:", headerFieldRow(kCcField).maxLength, "", false},
      {"Bcc:", headerFieldRow(kBccField).maxLength, "", false},
  };
  enum { kNewsgroups, kSubject, kFrom, kReplyTo, kReferences, kTo, kKeywords, kSummary,
         kDistribution, kFollowupTo, kCc, kBcc };
  std::string line;
  bool quotedPrintable = false;
  const std::string& charset = settings.unlabelledCharset.value();
  while (text->readLine(line, kMaxHeaderLine)) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    // The empty line ends the header and leaves the file at the first byte of the body, where the
    // read below goes on.
    if (line.empty()) break;
    if (startsWithIgnoringCase(line, "Content-Transfer-Encoding:") &&
        line.find("uoted-printable") != std::string::npos) {
      quotedPrintable = true;
    }
    for (Matcher& matcher : matchers) {
      if (!startsWithIgnoringCase(line, matcher.keyword)) continue;
      std::size_t start = line.find_first_not_of(" \t", std::strlen(matcher.keyword));
      // Encoded words are decoded before the field's limit applies; the
      // limit then counts characters (setHeaderField).
      std::string value = start == std::string::npos ? "" : line.substr(start);
      // A full name in a comment is decoded on its own: encoded words
      // there stand beside parentheses.
      const std::size_t open = value.find('(');
      const std::size_t close = value.rfind(')');
      // From the first "(" to the last ")", so parentheses nested inside a name stay part of it.
      if (open != std::string::npos && close != std::string::npos && close > open) {
        value = value.substr(0, open + 1) + decodeHeaderText(value.substr(open + 1, close - open - 1), charset) +
                value.substr(close);
      }
      matcher.value = cutToCharacters(decodeHeaderText(value, charset), matcher.keep);
      matcher.found = true;
      break;
    }
  }
  // This comes before any header field is set, so a failure here leaves the fields as they were.
  if (writeBody) {
    CheckedFile post;
    if (!post.open(kPostFile, "w", "Posting file")) return -1;
    // The body is collected whole before decoding, since a block boundary could fall inside an
    // escape such as "=3D".
    std::string body;
    char buffer[8192];
    for (;;) {
      std::size_t got = text->read(buffer, sizeof buffer);
      if (got == 0) break;
      body.append(buffer, got);
    }
    // The user edits the text as written, not its transfer encoding.
    if (quotedPrintable) body = decodeQuotedPrintable(body);
    post->write(body);
    if (!post->close()) {
      alert(std::string("Error writing Posting file\n") + kPostFile);
      return -1;
    }
  }

  const std::string& from = matchers[kFrom].value;
  std::size_t at = from.find('@');
  // Only the part before "@" is kept, because writeMessage adds node and domain again. Without
  // "@", at is npos and the whole value is taken.
  setHeaderField(kFromField, from.substr(0, at));
  std::string fullName;
  if (at != std::string::npos) {
    // The search starts at "@", so a parenthesis in the user part is not taken for the full name.
    // If the closing one is missing, the rest of the line is the name.
    std::size_t open = from.find('(', at);
    if (open != std::string::npos) {
      std::size_t close = from.find(')', open + 1);
      fullName = from.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
      fullName = decodeHeaderText(fullName, charset);
    }
  }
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
  // A non-empty "To:" decides for mail, even beside a "Newsgroups:" line. Both kinds share the one
  // field kToGroups, so the return value is what tells the caller which it holds.
  const bool mail = !matchers[kTo].value.empty();
  setHeaderField(kToGroups, mail ? matchers[kTo].value : matchers[kNewsgroups].value);
  return mail ? 1 : 0;
}

// A last line without a line feed is not counted: "a", line feed, "b" gives 1. The file is left at
// its end, so a caller that wants the text must rewind.
int countBodyLines(File& body) {
  body.seek(0);
  int lines = 0;
  char buffer[8192];
  for (;;) {
    std::size_t got = body.read(buffer, sizeof buffer);
    if (got == 0) break;
    lines += static_cast<int>(std::count(buffer, buffer + got, '\n'));
  }
  body.clearError();
  return lines;
}

std::string queuedDisplayText() {
  const std::string& to = headerField(kToGroups);
  const std::string& subject = headerField(kSubjectField);
  // The destination is measured first and the subject gets what remains: 20 characters of
  // destination leave 50 for the subject, 60 are cut to 50 and leave 20. As f is at most 50, 70 -
  // f cannot wrap.
  std::size_t f = std::min<std::size_t>(to.size(), 50);
  return subject.substr(0, 70 - f) + " (" + to.substr(0, f) + ")";
}

}  // namespace tavik
