/*
 * Turns a raw article into readable text, with the parts that are not text listed and kept
 * decoded. The article is split at its first blank line; if it has no MIME field and no encoded
 * word in the header, and is valid UTF-8, it is reported as unchanged and no text is built.
 * Otherwise the header is decoded line by line, and for a MIME message GMime parses the raw bytes
 * and BodyWriter walks the parts depth first, appending to the same text. If the walk adds
 * nothing, the body is converted directly.
 */
#include "message/mime_message.h"

#include <gmime/gmime.h>

#include <cctype>
#include <cstdio>
#include <memory>

#include "common/parse_line.h"
#include "common/unicode_text.h"
#include "message/charset_conversion.h"
#include "message/html_text.h"

namespace tavik {
namespace {

// GMime must be initialised before use. The function-local static runs g_mime_init on the first
// call only, so callers need not keep track.
void initialiseMime() {
  static const bool initialised = [] {
    g_mime_init();
    return true;
  }();
  (void)initialised;
}

struct GFree {
  void operator()(void* p) const { g_free(p); }
};
using GText = std::unique_ptr<char, GFree>;

// Gives back one reference. Only objects created here go into a GRef; parts and contents obtained
// from a parent object belong to that parent and stay raw pointers.
struct Unref {
  void operator()(void* object) const {
    if (object != nullptr) g_object_unref(object);
  }
};
template <typename T>
using GRef = std::unique_ptr<T, Unref>;

// The length test is needed because a prefix match alone would take "attachment-x" for
// "attachment".
bool sameNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && startsWithNoCase(a, b); }

std::string_view withoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

// The next line of text from *at, its line end included.
std::string_view nextLine(std::string_view text, std::size_t* at) {
  const std::size_t start = *at;
  const std::size_t end = text.find('\n', start);
  *at = end == std::string_view::npos ? text.size() : end + 1;
  return text.substr(start, *at - start);
}

bool isBlankLine(std::string_view line) { return withoutLineEnd(line).empty(); }

bool isContinuation(std::string_view line) { return !line.empty() && (line[0] == ' ' || line[0] == '\t'); }

// Lines the group file or a mailbox puts before the header proper.
bool isLeadLine(std::string_view line) {
  return startsWithNoCase(line, "!# rnews") || startsWithNoCase(line, "#! rnews") || line.substr(0, 5) == "From ";
}

struct Split {
  std::string_view header;  // with its lines' ends, without the blank line
  std::string_view body;    // after the blank line; empty when there is none
  std::size_t leadBytes = 0;  // lead lines at the start of header
  bool ended = false;         // the header ended in a blank line
};

// The views point into raw, which must outlive the result. Lead lines count only before the first
// other line, and they stay part of header. "A: b\n\nhi" gives header "A: b\n" and body "hi";
// without a blank line everything is header and ended stays false.
Split splitArticle(std::string_view raw) {
  Split split;
  std::size_t at = 0;
  bool lead = true;
  while (at < raw.size()) {
    const std::size_t start = at;
    const std::string_view line = nextLine(raw, &at);
    if (lead && isLeadLine(line)) {
      split.leadBytes = at;
      continue;
    }
    lead = false;
    if (isBlankLine(line)) {
      split.header = raw.substr(0, start);
      split.body = raw.substr(at);
      split.ended = true;
      return split;
    }
  }
  split.header = raw;
  return split;
}

bool isMimeField(std::string_view line) {
  return startsWithNoCase(line, "MIME-Version:") || startsWithNoCase(line, "Content-Type:") ||
         startsWithNoCase(line, "Content-Transfer-Encoding:");
}

// One of the three fields is enough, even without MIME-Version. Only line starts are compared, so
// a folded continuation cannot match.
bool isMime(std::string_view header) {
  std::size_t at = 0;
  while (at < header.size()) {
    const std::string_view line = nextLine(header, &at);
    if (isMimeField(line)) return true;
  }
  return false;
}

// Drops "\r" only where "\n" follows, and ends non-empty text in "\n": "a\r\nb" becomes "a\nb\n",
// while empty text stays empty.
std::string normaliseLines(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  if (!out.empty() && out.back() != '\n') out.push_back('\n');
  return out;
}

// The header as shown: a field holding encoded words becomes one decoded
// line; other lines stay as they are, in UTF-8. With dropMime the fields
// that describe the MIME body are left out: the text that follows is no
// longer that body, and a copy of it (article.tmp, a forward) must not
// claim to be.
std::string decodeHeaderLines(std::string_view header, std::string_view fallback, bool dropMime = false) {
  std::string out;
  std::size_t at = 0;
  while (at < header.size()) {
    std::string_view line = nextLine(header, &at);
    std::size_t fieldEnd = at;
    // fieldEnd runs ahead over the continuation lines while at stays after the first line. An
    // undecoded field therefore keeps its folding: its continuation lines come round as lines of
    // their own.
    while (fieldEnd < header.size()) {
      std::size_t peek = fieldEnd;
      if (!isContinuation(nextLine(header, &peek))) break;
      fieldEnd = peek;
    }
    if (dropMime && isMimeField(line)) {
      at = fieldEnd;
      continue;
    }
    const std::string_view field = header.substr(at - line.size(), fieldEnd - (at - line.size()));
    const std::size_t colon = withoutLineEnd(line).find(':');
    if (field.find("=?") != std::string_view::npos && colon != std::string_view::npos && !isLeadLine(line)) {
      // Unfolding keeps the blank that begins each continuation line.
      std::string unfolded;
      for (std::size_t i = colon + 1; i < field.size(); ++i) {
        if (field[i] != '\r' && field[i] != '\n') unfolded.push_back(field[i]);
      }
      // The blanks after the colon are cut because exactly one is written below:
      // "Subject:\t=?UTF-8?Q?a?=\r\n b\r\n" comes out as "Subject: a b\n".
      std::size_t skip = 0;
      while (skip < unfolded.size() && (unfolded[skip] == ' ' || unfolded[skip] == '\t')) ++skip;
      out.append(unlabelledToUtf8(field.substr(0, colon + 1), fallback));
      out.push_back(' ');
      out.append(decodeHeaderText(std::string_view(unfolded).substr(skip), fallback));
      out.push_back('\n');
      at = fieldEnd;
      continue;
    }
    out.append(unlabelledToUtf8(withoutLineEnd(line), fallback));
    out.push_back('\n');
  }
  return out;
}

std::string contentType(GMimeObject* object) {
  GMimeContentType* type = g_mime_object_get_content_type(object);
  if (type == nullptr) return "text/plain";
  GText name(g_mime_content_type_get_mime_type(type));
  std::string result = name ? name.get() : "application/octet-stream";
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

std::string parameter(GMimeObject* object, const char* name) {
  const char* value = g_mime_object_get_content_type_parameter(object, name);
  return value != nullptr ? value : "";
}

// Writing the content to a stream undoes its transfer encoding. The byte array belongs to the
// stream, so the bytes are copied out before the stream is released.
std::string partBytes(GMimePart* part) {
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (content == nullptr) return std::string();
  GRef<GMimeStream> out(g_mime_stream_mem_new());
  g_mime_data_wrapper_write_to_stream(content, out.get());
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
  return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

// Appends parts to the article in the order they are met. It holds a reference to the article and
// a view of the charset name, so both must outlive it, and bodyStart_ must be set before walk.
class BodyWriter {
 public:
  BodyWriter(DecodedArticle& article, std::string_view fallback) : article_(article), fallback_(fallback) {}

  void walk(GMimeObject* object) {
    if (GMIME_IS_MULTIPART(object)) {
      walkMultipart(GMIME_MULTIPART(object));
    } else if (GMIME_IS_MESSAGE_PART(object)) {
      GMimeMessage* message = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
      if (message == nullptr) return;
      GText headers(g_mime_object_get_headers(GMIME_OBJECT(message), nullptr));
      // An enclosed message is shown in place, set off by an empty line: its own header without
      // the MIME fields, another empty line, then its body through walk again.
      separate();
      if (headers) addText(decodeHeaderLines(headers.get(), fallback_, true));
      if (GMimeObject* body = g_mime_message_get_mime_part(message)) {
        separate();
        walk(body);
      }
    } else if (GMIME_IS_PART(object)) {
      walkPart(GMIME_PART(object));
    }
  }

 private:
  void walkMultipart(GMimeMultipart* multipart) {
    const int count = g_mime_multipart_get_count(multipart);
    if (count <= 0) {
      // No boundary found: what there is, as it is.
      if (const char* prologue = g_mime_multipart_get_prologue(multipart)) {
        addText(unlabelledToUtf8(normaliseLines(prologue), fallback_));
      }
      return;
    }
    const std::string type = contentType(GMIME_OBJECT(multipart));
    if (type == "multipart/alternative") {
      // The choice goes by type, not position: with HTML first and plain text second, the second
      // part is shown and the first dropped. Only direct children are compared; if neither type is
      // among them the first part is walked, which may itself be a multipart.
      GMimeObject* chosen = nullptr;
      for (const char* wanted : {"text/plain", "text/html"}) {
        for (int i = 0; i < count && chosen == nullptr; ++i) {
          GMimeObject* part = g_mime_multipart_get_part(multipart, i);
          if (contentType(part) == wanted) chosen = part;
        }
      }
      walk(chosen != nullptr ? chosen : g_mime_multipart_get_part(multipart, 0));
      return;
    }
    for (int i = 0; i < count; ++i) walk(g_mime_multipart_get_part(multipart, i));
  }

  void walkPart(GMimePart* part) {
    GMimeObject* object = GMIME_OBJECT(part);
    const std::string type = contentType(object);
    const char* disposition = g_mime_object_get_disposition(object);
    const bool attachment = disposition != nullptr && sameNoCase(disposition, "attachment");
    std::string bytes = partBytes(part);
    // Disposition wins over type: a text/plain part marked as an attachment is listed, not shown.
    // Text types other than these two are listed as well.
    if (!attachment && (type == "text/plain" || type == "text/html")) {
      std::string text = labelledToUtf8(normaliseLines(bytes), parameter(object, "charset"), fallback_);
      separate();
      addText(type == "text/html" ? htmlToText(text) : text);
      return;
    }
    MimeAttachment listed;
    listed.type = type;
    if (const char* name = g_mime_part_get_filename(part)) listed.name = decodeHeaderText(name, fallback_);
    listed.data = std::move(bytes);
    separate();
    // Taken after separate, which may add line ends, so that it points at the "[" of the line. The
    // number comes from the count before push_back, so the first attachment is 1.
    listed.lineOffset = article_.text.size();
    article_.text += attachmentLine(static_cast<int>(article_.attachments.size()) + 1, listed);
    article_.text += '\n';
    article_.attachments.push_back(std::move(listed));
  }

  void addText(const std::string& text) { article_.text += text; }

  // Parts after the first begin after an empty line.
  void separate() {
    // Text that ends at bodyStart_ already has the header's empty line. Beyond that, "a" and "a\n"
    // both become "a\n\n", and "a\n\n" stays as it is.
    std::string& text = article_.text;
    if (text.size() <= bodyStart_) return;
    if (text.back() != '\n') text.push_back('\n');
    if (text.size() < 2 || text[text.size() - 2] != '\n') text.push_back('\n');
  }

 public:
  // When the header held only MIME fields, the text before the body is just "\n"; a start of 1
  // then keeps separate from adding a second empty line.
  std::size_t bodyStart_ = 0;

 private:
  DecodedArticle& article_;
  std::string_view fallback_;
};

}  // namespace

std::string decodeHeaderText(std::string_view value, std::string_view unlabelledCharset) {
  std::string utf8 = unlabelledToUtf8(value, unlabelledCharset);
  if (utf8.find("=?") == std::string::npos) return utf8;
  initialiseMime();
  GText decoded(g_mime_utils_header_decode_text(nullptr, utf8.c_str()));
  if (!decoded) return utf8;
  std::string result = repairUtf8(decoded.get());
  // A decoded word may hold a line break; a header value is one line.
  for (char& c : result) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return result;
}

std::string attachmentLine(int number, const MimeAttachment& attachment) {
  char size[32];
  std::snprintf(size, sizeof size, "%zu bytes", attachment.data.size());
  std::string line = "[Part " + std::to_string(number) + ": " + attachment.type + ", ";
  if (!attachment.name.empty()) line += attachment.name + ", ";
  return line + size + "]";
}

DecodedArticle decodeArticle(std::string_view raw, std::string_view unlabelledCharset) {
  DecodedArticle article;
  const Split split = splitArticle(raw);
  const bool mime = isMime(split.header);
  // The "=?" test covers the header alone, the UTF-8 test the whole article: a plain body that
  // mentions "=?" does not cause decoding.
  if (!mime && split.header.find("=?") == std::string_view::npos && isValidUtf8(raw)) return article;

  std::string& text = article.text;
  text = decodeHeaderLines(split.header, unlabelledCharset, mime);
  if (!split.ended) {
    // No blank line: everything was header.
    article.changed = true;
    return article;
  }
  text += '\n';
  const std::size_t bodyStart = text.size();
  if (mime) {
    initialiseMime();
    // The lead lines are cut off so that the parser meets the header proper first.
    const std::string_view message = raw.substr(split.leadBytes);
    GRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(message.data(), message.size()));
    GRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    GRef<GMimeMessage> parsed(g_mime_parser_construct_message(parser.get(), nullptr));
    if (parsed != nullptr) {
      if (GMimeObject* body = g_mime_message_get_mime_part(parsed.get())) {
        BodyWriter writer(article, unlabelledCharset);
        writer.bodyStart_ = bodyStart;
        writer.walk(body);
      }
    }
  }
  if (text.size() == bodyStart && article.attachments.empty()) {
    // Not MIME, or MIME that gave nothing: the body as it is.
    text += unlabelledToUtf8(split.body, unlabelledCharset);
  }
  article.changed = true;
  return article;
}

}  // namespace tavik
