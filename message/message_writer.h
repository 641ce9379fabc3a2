#pragma once

#include <cstdint>
#include <string>

namespace tavik {

class File;
class Settings;

// The identifier of one posting: "<%ldsnx@node.domain>" of the posting time
// for the first posting of a second; with sequence >= 0, the queue's
// sequence number (never reused) follows the time, "<%ld.%ldsnx@...>", so
// that postings within one second stay apart.
std::string postingMessageId(const Settings& settings, int64_t postingTime, long sequence);

// The Date value of a posting time: local time with English names and the
// numeric offset of the local zone at that instant,
// "Wed, 23 Dec 2026 18:42:03  +0100" (the two blanks are the line's own).
std::string postingDate(int64_t postingTime);

// Writes one message into out: the header lines in their fixed order from
// the twelve header fields (Bcc never), the empty line, then body from its
// start. lineCount is the body's line count; messageId as from
// postingMessageId. False when reading the body or writing failed.
bool writeMessage(File& body, File& out, int64_t postingTime, const std::string& messageId,
                  int lineCount, int mode, const Settings& settings);

}  // namespace tavik
