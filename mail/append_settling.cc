/*
 * Settles an append that may have been interrupted, by comparing the mailbox with the range its
 * mark names. settleAppendMark records the messages as delivered, cuts the file back or leaves it
 * alone, and removes the mark last, so that a crash before that makes the next caller repeat the
 * work. settleTavlinkAppend wraps it for a MailFile and turns a failure into an alert;
 * unsettledAppendOffset only looks.
 */
#include "mail/append_settling.h"

#include <algorithm>
#include <memory>

#include "mail/append_mark.h"
#include "mail/mail_events.h"
#include "mail/mail_file.h"
#include "mail/mail_marks.h"
#include "platform/file.h"

namespace tavik {

AppendSettling settleAppendMark(File& mailbox, const std::string& mailboxPath, const std::string& markPath,
                                const std::string& marksPath) {
  AppendSettling settling;
  AppendMark mark;
  bool present = false;
  std::string error;
  if (!readAppendMark(markPath, &mark, &present, &error)) {
    settling.result = AppendSettling::Result::kFailed;
    // An unreadable mark does not tell where the append began, so no part of the mailbox counts as
    // settled.
    settling.offset = 0;
    settling.notes.push_back(error);
    return settling;
  }
  if (!present || mark.mailbox != mailboxPath) return settling;
  // Failure is assumed from here on, so each early return below reports it with the mark's offset.
  settling.result = AppendSettling::Result::kFailed;
  settling.offset = mark.offset;
  const int64_t end = mark.offset + mark.length;
  const int64_t size = mailbox.size();
  // With offset 1000 and length 250, a size of 1250 or more is checked by hash, and 1100 is cut
  // back to 1000. At 1000 or less none of the append is there, and just the mark goes.
  if (size >= end) {
    AppendHash hash;
    std::string bytes(1 << 20, '\0');
    if (!mailbox.seek(mark.offset)) return settling;
    for (int64_t at = mark.offset; at < end;) {
      const std::size_t want = static_cast<std::size_t>(std::min<int64_t>(end - at, 1 << 20));
      const std::size_t got = mailbox.read(bytes.data(), want);
      if (got == 0) {
        settling.notes.push_back("Cannot read mailbox " + mailboxPath);
        return settling;
      }
      hash.add(std::string_view(bytes.data(), got));
      at += static_cast<int64_t>(got);
    }
    if (hash.value() == mark.hash) {
      // The messages are whole in the mailbox: delivered.
      MailMarks marks(marksPath);
      if (!marks.load(&error)) {
        settling.notes.push_back(error);
        return settling;
      }
      FolderMarks& folder = marks.folder(mark.server, mark.folder);
      // UIDs hold only within one uidValidity. A stored 0 takes the mark's value; a different one
      // leaves the folder's records as they are.
      if (folder.uidValidity == 0 || folder.uidValidity == mark.uidValidity) {
        folder.uidValidity = mark.uidValidity;
        for (const auto& [key, id] : mark.messages) folder.delivered[key] = id;
      }
      if (!marks.save(&error)) {
        settling.notes.push_back(error);
        return settling;
      }
    } else {
      settling.notes.push_back("Mailbox " + mailboxPath + " holds a torn copy of " +
                               std::to_string(mark.messages.size()) + " messages at offset " +
                               std::to_string(mark.offset) + " (" + std::to_string(mark.length) +
                               " bytes) with other mail after it; left as it is, the messages are fetched again");
    }
  } else if (size > mark.offset) {
    // Synced before the mark goes, or a crash could leave the torn bytes with nothing to point at
    // them.
    if (!mailbox.truncate(mark.offset) || !mailbox.sync()) {
      settling.notes.push_back("Cannot cut back mailbox " + mailboxPath + ": " + errorText(mailbox.lastError()));
      return settling;
    }
    settling.notes.push_back("Mailbox " + mailboxPath + " cut back to " + std::to_string(mark.offset) +
                             " bytes: an append was cut short");
  }
  if (!removeAppendMark(markPath, &error)) {
    settling.notes.push_back(error);
    return settling;
  }
  settling.result = AppendSettling::Result::kSettled;
  settling.offset = -1;
  return settling;
}

bool settleTavlinkAppend(const MailFile& file, MailEvents& events) {
  const std::string markPath = file.appendMarkPath();
  // A damaged mark gives 0 here, not -1, so it goes on to the settling and is reported.
  if (markPath.empty() || unsettledAppendOffset(file.mailPath(), markPath) < 0) return true;
  std::unique_ptr<File> mailbox = File::open(file.mailPath(), "rb+");
  AppendSettling settling;
  if (mailbox != nullptr) settling = settleAppendMark(*mailbox, file.mailPath(), markPath, file.deliveryMarksPath());
  // A mailbox that did not open leaves the result at kNone, so the pointer must be tested too.
  if (mailbox != nullptr && settling.result != AppendSettling::Result::kFailed) return true;
  std::string text = "Mail that tavlink was adding to " + file.mailPath() + " is not settled\nTry again later";
  for (const std::string& note : settling.notes) text += "\n" + note;
  events.alert(text);
  return false;
}

int64_t unsettledAppendOffset(const std::string& mailboxPath, const std::string& markPath) {
  AppendMark mark;
  bool present = false;
  std::string error;
  if (!readAppendMark(markPath, &mark, &present, &error)) return 0;
  return present && mark.mailbox == mailboxPath ? mark.offset : -1;
}

}  // namespace tavik
