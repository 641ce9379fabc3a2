/*
 * Compiles readable help source into the complete text of a help file, in memory. The source is
 * first split into topics, with link markup taken out of the text and noted by position. Every
 * topic then gets its page number before any page is written, because a link may point forward.
 * Pages go into a body with offsets counted from its start, which are shifted once the length of
 * the parts before it is known. The first error stops the work and leaves the output string
 * untouched.
 */
#include "ui/help_source.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <vector>

namespace tavik {
namespace {

constexpr char kMore[] = "                 -- PgDn: more, PgUp: back --";

// column and width count bytes of the shown text, after the braces are gone. sourceLine is kept
// for the message about a missing target, which is found only when the pages are written.
struct SourceLink {
  int column;
  int width;
  std::string target;
  int sourceLine;
};

struct SourceLine {
  std::string text;
  std::vector<SourceLink> links;
};

struct SourceTopic {
  std::vector<std::string> titles;
  std::vector<SourceLine> lines;
  int firstPage = 0;
};

// As the help lookup compares titles.
std::string keyOf(std::string_view title) {
  // Lower-casing gives each title one spelling, as the map lookup needs: "~Open ..." and "open"
  // share the key "open".
  std::string t(title);
  std::size_t start = t.find_first_not_of(' ');
  t = start == std::string::npos ? "" : t.substr(start);
  std::size_t tilde = t.find('~');
  if (tilde != std::string::npos) t.erase(tilde, 1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '.')) t.pop_back();
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t;
}

std::string at(int line, const std::string& message) {
  return "line " + std::to_string(line) + ": " + message;
}

// Turns "See {the keys|Keys help}." into the text "See the keys." and a link at column 4, 8 wide,
// with the target "Keys help". Without a bar the same words are both shown and looked up.
bool parseLine(std::string_view raw, int number, SourceLine* out, std::string* error) {
  out->text.clear();
  out->links.clear();
  for (std::size_t i = 0; i < raw.size();) {
    if (raw[i] != '{') {
      out->text.push_back(raw[i++]);
      continue;
    }
    std::size_t close = raw.find('}', i);
    if (close == std::string_view::npos) {
      *error = at(number, "unclosed \"{\"");
      return false;
    }
    std::string_view inside = raw.substr(i + 1, close - i - 1);
    std::size_t bar = inside.find('|');
    std::string shown(bar == std::string_view::npos ? inside : inside.substr(0, bar));
    std::string target(bar == std::string_view::npos ? inside : inside.substr(bar + 1));
    out->links.push_back({static_cast<int>(out->text.size()), static_cast<int>(shown.size()),
                          target, number});
    out->text += shown;
    i = close + 1;
  }
  // Tested after the markup is gone, so braces and targets do not count towards the width.
  if (static_cast<int>(out->text.size()) > kHelpPageWidth) {
    *error = at(number, "wider than " + std::to_string(kHelpPageWidth) + " columns");
    return false;
  }
  return true;
}

bool readTopics(std::string_view source, std::vector<SourceTopic>* topics, std::string* error) {
  int number = 0;
  std::size_t start = 0;
  while (start < source.size()) {
    std::size_t end = source.find('\n', start);
    if (end == std::string_view::npos) end = source.size();
    std::string_view raw = source.substr(start, end - start);
    start = end + 1;
    // Counted before comments and directives are skipped, so messages give the true line of the
    // source.
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    if (raw.starts_with("#")) continue;
    if (raw.starts_with("@topic ")) {
      topics->push_back(SourceTopic());
      topics->back().titles.emplace_back(raw.substr(7));
      continue;
    }
    if (topics->empty()) {
      if (raw.find_first_not_of(' ') == std::string_view::npos) continue;
      *error = at(number, "text before the first @topic");
      return false;
    }
    if (raw.starts_with("@also ")) {
      topics->back().titles.emplace_back(raw.substr(6));
      continue;
    }
    SourceLine line;
    if (!parseLine(raw, number, &line, error)) return false;
    topics->back().lines.push_back(std::move(line));
  }
  // Blank lines at the end of a topic are dropped; kept, they could push it onto an extra page.
  for (SourceTopic& topic : *topics) {
    while (!topic.lines.empty() && topic.lines.back().text.find_first_not_of(' ') == std::string::npos)
      topic.lines.pop_back();
  }
  return true;
}

}  // namespace

bool compileHelp(std::string_view source, std::string* output, std::string* error) {
  std::vector<SourceTopic> topics;
  if (!readTopics(source, &topics, error)) return false;

  // Pages and the topic number of every title.
  std::map<std::string, int> byTitle;
  int pages = 0;
  for (SourceTopic& topic : topics) {
    topic.firstPage = pages;
    int lines = static_cast<int>(topic.lines.size());
    // A topic of more than 18 lines gives one row of each page to the hint or leaves it free, so a
    // page takes 17: 18 lines need 1 page, 19 need (19 + 16) / 17 = 2, and 35 need 3. This must
    // agree with perPage below, or links and index entries would lead to wrong pages.
    pages += lines <= kHelpPageLines ? 1 : (lines + kHelpPageLines - 2) / (kHelpPageLines - 1);
    for (const std::string& title : topic.titles) {
      if (!byTitle.emplace(keyOf(title), topic.firstPage).second) {
        *error = "title \"" + title + "\" given twice";
        return false;
      }
    }
  }

  std::string body;
  std::vector<long> offsets;
  for (const SourceTopic& topic : topics) {
    const int total = static_cast<int>(topic.lines.size());
    // A topic that needs more than one page keeps the last row of each but
    // the last for the PgDn hint.
    const int perPage = total <= kHelpPageLines ? kHelpPageLines : kHelpPageLines - 1;
    int first = 0;
    // The body runs once even for a topic without lines, which matches the one page counted for it
    // above.
    do {
      int count = std::min(perPage, total - first);
      bool more = first + count < total;
      std::vector<std::string> text;
      std::vector<std::string> links;
      int width = 30;
      for (int i = 0; i < count; ++i) {
        const SourceLine& line = topic.lines[first + i];
        text.push_back(line.text);
        width = std::max(width, static_cast<int>(line.text.size()));
        for (const SourceLink& link : line.links) {
          auto found = byTitle.find(keyOf(link.target));
          if (found == byTitle.end()) {
            *error = at(link.sourceLine, "no topic \"" + link.target + "\"");
            return false;
          }
          char buffer[64];
          // The row counts from the top of this page, not of the topic, while the target is the
          // first page of its topic.
          std::snprintf(buffer, sizeof buffer, "%d %d %d %d\n", link.width, link.column, i,
                        found->second);
          links.push_back(buffer);
        }
      }
      if (more) text.push_back(kMore);
      if (text.empty()) text.push_back("");
      offsets.push_back(static_cast<long>(body.size()));
      body += std::to_string(width) + " " + std::to_string(text.size()) + " " +
              std::to_string(links.size()) + "\n";
      for (const std::string& line : text) body += line + "\n";
      for (const std::string& link : links) body += link;
      first += count;
    } while (first < total);
  }

  std::string index;
  int entries = 0;
  for (const SourceTopic& topic : topics) {
    for (const std::string& title : topic.titles) {
      index += std::to_string(topic.firstPage) + " " + title + "\n";
      ++entries;
    }
  }
  // With 2 pages and 3 titles the header is "2 3\n", 4 bytes, and the offset table takes 14, so
  // the body starts at 18 plus the length of the index.
  std::string header = std::to_string(offsets.size()) + " " + std::to_string(entries) + "\n";
  // Each offset is read with a field width of six.
  const long base = static_cast<long>(header.size() + 7 * offsets.size() + index.size());
  std::string table;
  for (long offset : offsets) {
    char buffer[32];
    // The base counts seven bytes for each table entry. A seven-digit offset would make its entry
    // longer, shift all that follows and be cut by the reader.
    if (base + offset > 999999) {
      *error = "help text too large for six-digit offsets";
      return false;
    }
    std::snprintf(buffer, sizeof buffer, "%6ld\n", base + offset);
    table += buffer;
  }
  *output = header + table + index + body;
  return true;
}

}  // namespace tavik
