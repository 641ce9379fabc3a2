#pragma once

// Delivery into an mbox: a message that enters it from elsewhere (a mail
// fetched from a server) gets a "From " line, LF line ends and mboxrd
// quoting, and groups of such messages are appended under the mailbox
// lock with one sync per group. See mail_format.md.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "mail/mailbox_lock.h"

namespace tavik {

// Formats one message as it is added to an mbox, in pieces of any size, so
// that a message of any length passes through bounded memory (only its
// header is held whole):
// - first "From " + sender + " " + the time in the C locale's asctime form
//   in local time ("From a@b.example Sun Jan  3 08:00:00 2027"); the sender
//   is the Return-Path address, else the From address, else MAILER-DAEMON;
// - the message's lines as they are, CR LF turned into LF (a lone CR
//   stays), every line that matches `^>*From ` quoted with one more ">";
// - a final line end where the message has none, then one empty line.
class MboxFormatter {
 public:
  explicit MboxFormatter(std::time_t when);

  // The next bytes of the message as received; the formatted bytes are
  // appended to *out.
  void add(std::string_view bytes, std::string* out);
  // The end of the message.
  void finish(std::string* out);

  // The header's Message-ID ("<...>"), known once the header has passed
  // (empty when it has none).
  const std::string& messageId() const { return messageId_; }
  // Formatted bytes so far.
  int64_t written() const { return written_; }

  // A header held longer than this is taken as ended there.
  static constexpr std::size_t kMaxHeader = 4 * 1024 * 1024;

 private:
  void endHeader(std::string* out);
  void emitLines(std::string_view bytes, std::string* out);
  void put(std::string_view bytes, std::string* out);

  std::time_t when_;
  bool inHeader_ = true;
  std::string header_;
  std::string messageId_;
  // The start of a line whose quoting is not decided yet.
  std::string lineStart_;
  bool atLineStart_ = true;
  bool deciding_ = true;
  bool pendingCr_ = false;
  bool lastWasNewline_ = true;
  int64_t written_ = 0;
};

// formatForMbox(message) is one MboxFormatter's output for message whole.
std::string formatForMbox(std::string_view message, std::time_t when);

// The "From " line's sender for a header (its lines with their ends).
std::string mboxSender(std::string_view header);
// The C locale's asctime form of when in local time, without the line end.
std::string mboxTime(std::time_t when);

// A mailbox held for appending: created 0600 when missing, then locked as
// the reader's purge locks it (dot-lock and fcntl lock). Appends go at its
// end; commit() syncs them once.
class MboxAppender {
 public:
  enum class Status { kOk, kLocked, kCannotCreate, kFailed };

  MboxAppender() = default;
  ~MboxAppender();
  MboxAppender(const MboxAppender&) = delete;
  MboxAppender& operator=(const MboxAppender&) = delete;

  // *error gets the system's reason when it is not kOk.
  Status open(const std::string& path, int lockMilliseconds, std::string* error);
  // Its size now; appends go there.
  int64_t size() const { return size_; }
  // Its size read again, after another descriptor of this process changed
  // it (the settling of an append mark).
  bool refreshSize(std::string* error);
  // Up to length bytes at offset.
  bool readAt(int64_t offset, std::size_t length, std::string* bytes, std::string* error);
  // Cuts it back to length and syncs it.
  bool truncate(int64_t length, std::string* error);
  bool append(std::string_view bytes, std::string* error);
  // length bytes of the file at path from offset.
  bool appendFrom(const std::string& path, int64_t offset, int64_t length, std::string* error);
  // To stable storage: everything appended since open.
  bool commit(std::string* error);
  // Drops the lock (a commit must come first for the appends to count).
  void close();

 private:
  MailboxLock lock_;
  std::string path_;
  int descriptor_ = -1;
  int64_t size_ = 0;
};

// Syncs the directory that holds path, so that a name made or renamed
// there is on the disk.
bool syncDirectoryOf(const std::string& path);

}  // namespace tavik
