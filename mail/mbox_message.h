#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "common/hash_string.h"
#include "newsbase/index_entry.h"

namespace tavik {

// One message as it is written into an mbox file (mail_format.md).
//
// A message copied from an mbox file (copied, and its first line a "From "
// line) keeps its bytes: its "From " line, its quoting and its line ends.
// Only a trailing old separator is dropped, a later line beginning with
// "From " (which would split it) gets a ">", and its "Status:" line is
// replaced when it does not tell the read mark (statusNeedsLine).
//
// A message that enters from elsewhere gets a "From " line (its own first
// line when that begins with "From ", else fromLine()), LF line ends,
// mboxrd quoting (a line matching ^>*From gets one more ">") and the
// "Status:" line of its read mark, in place of any it had.
//
// Either way it ends with an empty line.
std::string mboxMessage(std::string_view message, bool copied, bool read, std::time_t now);

// "Status: RO" for a read message, "Status: O" for one saved or unread.
std::string_view statusValue(bool read);

// Whether the header of a copied message needs a new "Status:" line for
// this read mark: its Status value tells read exactly when it holds "R";
// the old form "R" or "U" ending in CR LF is always replaced.
bool statusNeedsLine(std::string_view header, bool read);

// True when a message of an mbox file is already in the form mboxMessage
// writes (so a rewrite may keep its bytes): it begins with a "From " line,
// its Status line tells the read mark, and it ends with an empty line that
// follows no old separator. head is its first bytes (headIsWhole: all of
// them), tail its last bytes; a header longer than head counts as changed.
// Body lines are not looked at: a file split at "From " lines holds no
// unquoted one inside a message.
bool keepsStoredForm(std::string_view head, bool headIsWhole, std::string_view tail, bool read);

// "From " + sender + " " + now as local time in the C locale's asctime form
// ("Sun Jan  3 08:00:00 2027"), with LF; the sender is the address of the
// header's Return-Path, else of its From, else "MAILER-DAEMON".
std::string fromLine(std::string_view header, std::time_t now);

// The record of message text written at offset: the header distances as
// the article scanner finds them and the subject's fingerprint.
IndexEntry describeMessage(std::string_view text, int64_t offset, HashString* subjectHash);

}  // namespace tavik
