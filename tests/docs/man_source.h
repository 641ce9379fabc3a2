#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavik::testing {

// A manual page's source as its reader sees the words: font macros, quotes
// and the escapes the pages use taken away, line breaks made blanks.
struct ManParagraph {
  // The tag of a ".TP" (or ".TQ") entry, or the heading of a ".SS"; empty
  // for a plain paragraph.
  std::string tag;
  bool heading = false;
  std::string text;
};

struct ManSection {
  std::string title;
  std::vector<ManParagraph> paragraphs;
};

class ManSource {
 public:
  explicit ManSource(std::string_view source);

  const std::vector<ManSection>& sections() const { return sections_; }
  // The section of that title, or null.
  const ManSection* section(std::string_view title) const;
  // The names the entries of a section (every section when title is empty)
  // describe: each tag split at ", ".
  std::set<std::string> entryNames(std::string_view title = {}) const;

 private:
  std::vector<ManSection> sections_;
};

// The text of one source line: a macro's arguments as set, or the line with
// its escapes resolved. *joinNext when it ends in "\c".
std::string manLineText(std::string_view line, bool* joinNext = nullptr);

}  // namespace tavik::testing
