#pragma once

#include <cstdint>
#include <string>

namespace tavik {

class File;
class Settings;

// The identifier of one posting: "<TIME.N.UserIDsnx@NodeName.Domain>", N
// the queue number of its first entry. The queue never gives a number out
// twice and the user names the queue's owner, so no two postings share one
// whatever the clocks do; the time only makes it readable.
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
