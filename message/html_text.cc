/*
 * Reduces HTML to text in one forward pass, without building a tree. htmlToText tells comments,
 * tags, entities and plain characters apart and hands the visible ones to a Reducer. The Reducer
 * alone decides about blanks and line ends, so text and breaks must reach it in document order.
 * finish comes last, as it gives the collected text away.
 */
#include "message/html_text.h"

#include <cctype>
#include <cstdlib>

#include "common/unicode_text.h"

namespace tavik {
namespace {

struct Entity {
  const char* name;
  char32_t character;
};
// Names match by exact case, because "auml" and "Auml" are different characters.
constexpr Entity kEntities[] = {
    {"amp", '&'},      {"lt", '<'},       {"gt", '>'},       {"quot", '"'},     {"apos", '\''},
    {"nbsp", 0xA0},    {"copy", 0xA9},    {"reg", 0xAE},     {"euro", 0x20AC},  {"pound", 0xA3},
    {"hellip", 0x2026}, {"mdash", 0x2014}, {"ndash", 0x2013}, {"lsquo", 0x2018}, {"rsquo", 0x2019},
    {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"laquo", 0xAB},   {"raquo", 0xBB},   {"bull", 0x2022},
    {"auml", 0xE4},    {"ouml", 0xF6},    {"uuml", 0xFC},    {"Auml", 0xC4},    {"Ouml", 0xD6},
    {"Uuml", 0xDC},    {"szlig", 0xDF},   {"eacute", 0xE9},  {"egrave", 0xE8},  {"agrave", 0xE0},
    {"ccedil", 0xE7},  {"deg", 0xB0},     {"times", 0xD7},
};

// Stops at the first character that is no letter or digit, so "BR/" gives "br" and "H1 class=x"
// gives "h1". A doctype gives an empty name, which matches no tag.
std::string lowerName(std::string_view text) {
  std::string name;
  for (char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c))) break;
    name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return name;
}

bool isBlock(const std::string& tag) {
  static const char* const kBlocks[] = {"br", "p", "div", "li", "tr", "h1", "h2", "h3", "h4", "h5", "h6",
                                        "ul", "ol", "table", "blockquote", "pre", "hr", "dt", "dd"};
  for (const char* block : kBlocks) {
    if (tag == block) return true;
  }
  return false;
}

// White space outside pre is only remembered in pendingBlank_ and written when a visible character
// follows on the same line. That collapses runs and keeps blanks off the start and end of lines.
class Reducer {
 public:
  void text(char32_t c) {
    if (pre_ == 0 && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
      pendingBlank_ = true;
      return;
    }
    // Only reached inside pre, where dropping CR turns CR LF into a single LF.
    if (c == '\r') return;
    if (pendingBlank_ && !out_.empty() && out_.back() != '\n') out_.push_back(' ');
    pendingBlank_ = false;
    // A no-break space comes out as a plain blank but has passed the collapsing test above, so two
    // in a row stay two.
    appendUtf8(c == 0xA0 ? ' ' : c, &out_);
  }
  // A block ends the line it is in; br always breaks, so two make an empty
  // line.
  void lineBreak(bool always) {
    pendingBlank_ = false;
    while (!out_.empty() && out_.back() == ' ') out_.pop_back();
    // "<p>a</p><p>b</p>" gives "a" and "b" on adjoining lines: the second opening tag finds the
    // line already ended and adds nothing.
    if (always || (!out_.empty() && out_.back() != '\n')) out_.push_back('\n');
  }
  // Counts nested pre elements; a stray closing tag leaves the depth at 0.
  void enterPre(bool enter) { pre_ += enter ? 1 : (pre_ > 0 ? -1 : 0); }
  std::string finish() {
    while (!out_.empty() && (out_.back() == '\n' || out_.back() == ' ')) out_.pop_back();
    if (!out_.empty()) out_.push_back('\n');
    // A member is not moved out implicitly on return, so without std::move the text would be
    // copied.
    return std::move(out_);
  }

 private:
  std::string out_;
  bool pendingBlank_ = false;
  int pre_ = 0;
};

// The entity at html[at] ("&..."): its character and length, or 0.
std::size_t decodeEntity(std::string_view html, std::size_t at, char32_t* c) {
  const std::size_t semicolon = html.find(';', at);
  // Allows at most 11 characters between "&" and ";", so a bare "&" with a semicolon far behind it
  // stays text.
  if (semicolon == std::string_view::npos || semicolon - at > 12) return 0;
  const std::string body(html.substr(at + 1, semicolon - at - 1));
  if (body.size() > 1 && body[0] == '#') {
    const bool hex = body[1] == 'x' || body[1] == 'X';
    char* end = nullptr;
    const unsigned long value = std::strtoul(body.c_str() + (hex ? 2 : 1), &end, hex ? 16 : 10);
    // Refuses trailing junk, zero (also the result for "&#x;") and values past the last Unicode
    // code point. "&#xE4;" passes as 228.
    if (end == nullptr || *end != '\0' || value == 0 || value > 0x10FFFF) return 0;
    *c = static_cast<char32_t>(value);
    return semicolon - at + 1;
  }
  for (const Entity& entity : kEntities) {
    if (body == entity.name) {
      *c = entity.character;
      return semicolon - at + 1;
    }
  }
  return 0;
}

}  // namespace

std::string htmlToText(std::string_view html) {
  Reducer out;
  std::string skipUntil;  // the closing tag of script, style or head
  std::size_t at = 0;
  while (at < html.size()) {
    const char c = html[at];
    if (c == '<') {
      // Tested before tags because a comment may contain ">". An unclosed comment swallows the
      // rest of the input.
      if (html.compare(at, 4, "<!--") == 0) {
        const std::size_t end = html.find("-->", at + 4);
        at = end == std::string_view::npos ? html.size() : end + 3;
        continue;
      }
      const std::size_t end = html.find('>', at);
      if (end == std::string_view::npos) break;
      const bool closing = at + 1 < html.size() && html[at + 1] == '/';
      const std::string tag = lowerName(html.substr(at + (closing ? 2 : 1)));
      at = end + 1;
      if (!skipUntil.empty()) {
        // Only the matching closing tag ends the skipping, so a title or style inside head does
        // not end it early.
        if (closing && tag == skipUntil) skipUntil.clear();
        continue;
      }
      if (!closing && (tag == "script" || tag == "style" || tag == "head" || tag == "title")) {
        skipUntil = tag;
        continue;
      }
      if (tag == "pre") out.enterPre(!closing);
      if (isBlock(tag)) out.lineBreak(tag == "br");
      if (tag == "li" && !closing) {
        // The blank after the star stays pending outside pre, so "<li> x" gives "* x" with one
        // blank.
        out.text('*');
        out.text(' ');
      }
      continue;
    }
    if (!skipUntil.empty()) {
      ++at;
      continue;
    }
    if (c == '&') {
      char32_t entity;
      if (const std::size_t length = decodeEntity(html, at, &entity)) {
        // Decoded characters are not scanned again: "&lt;b&gt;" shows as "<b>" and is not taken
        // for a tag.
        out.text(entity);
        at += length;
        continue;
      }
    }
    std::size_t bytes;
    out.text(decodeUtf8(html, at, &bytes));
    at += bytes;
  }
  return out.finish();
}

}  // namespace tavik
