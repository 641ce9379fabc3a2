// Entry for the MIME decoder the reader runs on every article it opens.

#include <string>
#include <string_view>

#include "fuzz/fuzz_entries.h"
#include "fuzz/fuzz_support.h"
#include "message/mime_message.h"

namespace tavik::fuzz {

void fuzzMimeMessage(const uint8_t* data, std::size_t size) {
  if (size < 1) return;
  // The unlabelled charsets a user may set, an unknown one included.
  static const char* const kCharsets[] = {"ISO-8859-1", "CP437", "UTF-8", "KOI8-R", "no-such-charset"};
  const std::string_view charset = kCharsets[data[0] % (sizeof kCharsets / sizeof kCharsets[0])];
  const std::string_view raw(reinterpret_cast<const char*>(data) + 1, size - 1);

  const DecodedArticle decoded = decodeArticle(raw, charset);
  TAVIK_FUZZ_CHECK(decoded.changed || (decoded.text.empty() && decoded.attachments.empty()),
                   "an unchanged article carries no text of its own");
  int number = 0;
  for (const MimeAttachment& attachment : decoded.attachments) {
    TAVIK_FUZZ_CHECK(attachment.lineOffset < decoded.text.size(), "part line inside the text");
    const std::string line = attachmentLine(++number, attachment);
    TAVIK_FUZZ_CHECK(decoded.text.compare(attachment.lineOffset, line.size(), line) == 0,
                     "part line where its offset says");
  }
  decodeHeaderText(raw.substr(0, raw.find('\n')), charset);
}

}  // namespace tavik::fuzz
