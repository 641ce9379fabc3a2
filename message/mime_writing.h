#pragma once

#include <string>
#include <string_view>

namespace tavik {

// Outgoing text in MIME form, so that any RFC 5322/2045 reader gets back
// exactly what the user wrote (UTF-8 in the reader).

bool hasNonAscii(std::string_view text);

// An unstructured header value (Subject, Keywords, Summary ...): as it is
// when ASCII, else with its non-ASCII words as RFC 2047 encoded words in
// UTF-8.
std::string encodeHeaderText(std::string_view utf8);
// A text that goes inside a comment, as the full name in "From: user@host
// (Full Name)": encoded words stand alone there, and "(", ")" and "\" are
// escaped in what stays plain.
std::string encodeComment(std::string_view utf8);

// The body of a message whose text is UTF-8, and the MIME lines that go
// with it: "Content-Transfer-Encoding: 8bit" while every line fits in 998
// bytes, else quoted-printable with the body encoded.
struct MimeBody {
  std::string headerLines;  // MIME-Version, Content-Type, Content-Transfer-Encoding; each ends in "\n"
  std::string body;
};
MimeBody mimeBody(std::string_view utf8Body);

// Quoted-printable of text, lines ending in "\n", and back.
std::string encodeQuotedPrintable(std::string_view text);
std::string decodeQuotedPrintable(std::string_view text);

}  // namespace tavik
