#ifndef TAVIK_UI_HELP_SOURCE_H_
#define TAVIK_UI_HELP_SOURCE_H_

#include <string>
#include <string_view>

namespace tavik {

// The readable source of a help file, compiled into the help file format
// (help_file_format.md) at build time:
//
//   # a comment line
//   @topic Title            starts a topic; the title goes into the index
//   @also Another title     one more index title for the same topic
//   Text lines, shown as written. {Title} is a link to the topic of that
//   title; {shown text|Title} links other words to it.
//
// Titles compare as the help lookup does (case, "~", trailing dots and
// blanks do not count). A topic longer than a page continues on the next
// topic numbers, which PgDn reaches; only its first page is in the index.
constexpr int kHelpPageLines = 18;
constexpr int kHelpPageWidth = 74;

// False with a message naming the source line for a link to no topic, a
// title given twice, a line wider than a page, an unclosed "{", or text
// before the first topic.
bool compileHelp(std::string_view source, std::string* output, std::string* error);

}  // namespace tavik

#endif  // TAVIK_UI_HELP_SOURCE_H_
