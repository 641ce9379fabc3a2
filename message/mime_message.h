#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavik {

// A part of a MIME message that is not shown as text: listed in the article
// by type, name and size, and kept decoded so it can be saved.
struct MimeAttachment {
  std::string type;  // "application/pdf"
  std::string name;  // the file name it came with, UTF-8; may be empty
  std::string data;  // the decoded bytes
  // Where its line ("[Part ...]") begins in DecodedArticle::text.
  std::size_t lineOffset = 0;
};

// An article as a person reads it: header fields with their encoded words
// decoded, the text of the body in UTF-8 (transfer encodings undone, each
// part's charset converted, HTML reduced to text) and a line for each part
// that is not text. Lines end in "\n" where the text was decoded.
struct DecodedArticle {
  // False: the raw text is already what is shown (plain UTF-8 or ASCII
  // without MIME or encoded words), and text is empty.
  bool changed = false;
  std::string text;
  std::vector<MimeAttachment> attachments;
};

// Decodes raw (a whole article, header and body). Unlabelled text (no MIME
// headers, or no charset) that is not valid UTF-8 is read in
// unlabelledCharset. A message whose MIME structure is broken still shows
// its text: a multipart with no part found shows its body as it is.
DecodedArticle decodeArticle(std::string_view raw, std::string_view unlabelledCharset);

// One header value (unfolded or not) with its RFC 2047 encoded words
// decoded and its 8-bit bytes read as UTF-8 or unlabelledCharset.
std::string decodeHeaderText(std::string_view value, std::string_view unlabelledCharset);

// The line that lists an attachment: "[Part N: type, name, size bytes]"
// ("[Part N: type, size bytes]" without a name).
std::string attachmentLine(int number, const MimeAttachment& attachment);

}  // namespace tavik
