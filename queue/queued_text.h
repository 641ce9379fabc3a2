#pragma once

#include <string>

namespace tavik {

class Settings;

// Reads entry baseName's text back into the twelve header fields and, when
// body is given, its body into *body (quoted-printable decoded, so the user
// edits the text as written). 1 for mail (a non-empty "To:"), 0 for news,
// -1 when the text cannot be read (*failure: "Can't open mail text
// file\n%s").
int readQueuedText(const Settings& settings, const std::string& baseName, std::string* body,
                   std::string* failure);

// The list's line for an entry just read: "%.*s (%.*s)" of Subject and
// To/Groups (at most 50 of it, the subject the rest of 70).
std::string queuedDisplayText();

}  // namespace tavik
