/*
 * Breaks the source of a manual page into sections, paragraphs and tags of plain words, which the
 * documentation tests then search. The ManSource constructor goes through the source once, line by
 * line: the macro name decides where the words go, and manLineText supplies them, splitting a
 * macro's arguments before it resolves their escapes. A "\c" at the end of a line passes from
 * resolveEscapes through manLineText to the constructor, which then sets the next words without a
 * blank. After that the sections stay unchanged, and section and entryNames look things up in
 * them.
 */
#include "tests/docs/man_source.h"

#include <sstream>

namespace tavik::testing {
namespace {

// The escapes the pages use, as a reader sees them; "\c" is kept for the
// caller, font changes vanish.
std::string resolveEscapes(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    char next = text[i + 1];
    if (next == '-' || next == ' ') {
      out += next == '-' ? '-' : ' ';
      ++i;
    } else if (next == 'e') {
      out += '\\';
      ++i;
    } else if (next == '&') {
      ++i;
    } else if (next == 'f' && i + 2 < text.size()) {
      // The loop's own step takes the third character, so "\fB" is passed over whole.
      i += 2;
    } else if (next == '(' && i + 3 < text.size()) {
      std::string_view name = text.substr(i + 2, 2);
      out += name == "dq" ? "\"" : name == "em" ? "--" : "";
      i += 3;
    } else if (next == 'c') {
      out += "\\c";
      ++i;
    } else {
      out += next;
      ++i;
    }
  }
  return out;
}

// A macro line's arguments: blank-separated, a quoted one taken whole.
std::vector<std::string> macroArguments(std::string_view rest) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && rest[i] == ' ') ++i;
    if (i >= rest.size()) break;
    std::string argument;
    if (rest[i] == '"') {
      // A quote that is never closed takes the rest of the line, and i then ends one past it,
      // which the loop test allows for. An empty pair of quotes still counts as an argument.
      ++i;
      while (i < rest.size() && rest[i] != '"') argument += rest[i++];
      ++i;
    } else {
      while (i < rest.size() && rest[i] != ' ') argument += rest[i++];
    }
    arguments.push_back(argument);
  }
  return arguments;
}

std::string trimmed(const std::string& text) {
  std::size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return "";
  std::size_t end = text.find_last_not_of(' ');
  return text.substr(start, end - start + 1);
}

}  // namespace

std::string manLineText(std::string_view line, bool* joinNext) {
  std::string text;
  if (!line.empty() && (line[0] == '.' || line[0] == '\'')) {
    std::size_t blank = line.find(' ');
    std::string_view macro = line.substr(1, blank == std::string_view::npos ? std::string_view::npos : blank - 1);
    std::vector<std::string> arguments =
        macroArguments(blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1));
    // Two-letter font macros alternate fonts between words set together;
    // the others set their words apart.
    const bool alternating = macro.size() == 2 && std::string_view("BIR").find(macro[0]) != std::string_view::npos &&
                             std::string_view("BIR").find(macro[1]) != std::string_view::npos;
    const bool words = macro == "B" || macro == "I" || macro == "SH" || macro == "SS" || macro == "SM";
    // A macro that sets no words leaves here with *joinNext untouched, so the caller has to give
    // it a value beforehand.
    if (!alternating && !words) return "";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      // ".B tavik (1)" becomes "tavik (1)", but ".BR tavik (1)" becomes "tavik(1)".
      if (words && i > 0) text += ' ';
      text += arguments[i];
    }
  } else {
    text = std::string(line);
  }
  // The arguments are already split here, so a quote written as "\(dq" cannot open or close one.
  text = resolveEscapes(text);
  bool join = text.size() >= 2 && text.compare(text.size() - 2, 2, "\\c") == 0;
  if (join) text.resize(text.size() - 2);
  if (joinNext != nullptr) *joinNext = join;
  return text;
}

ManSource::ManSource(std::string_view source) {
  std::istringstream lines{std::string(source)};
  std::string line;
  // The paragraph lines go to, by index: pushing more moves them.
  std::size_t paragraph = 0;
  bool inParagraph = false;
  // A ".TP" tag is the next line that sets text.
  bool wantTag = false;
  bool joinNext = false;
  auto add = [&](std::string& to, const std::string& text) {
    if (!to.empty() && !joinNext) to += ' ';
    to += text;
  };
  while (std::getline(lines, line)) {
    if (line.rfind(".\\\"", 0) == 0) continue;
    std::string macro;
    if (!line.empty() && line[0] == '.') macro = line.substr(1, line.find(' ') - 1);
    if (macro == "SH") {
      sections_.push_back(ManSection{manLineText(line), {}});
      // The index belongs to the paragraphs of the section before; text that follows must start a
      // new one.
      inParagraph = false;
      continue;
    }
    if (sections_.empty()) continue;
    std::vector<ManParagraph>& paragraphs = sections_.back().paragraphs;
    auto start = [&](ManParagraph next) {
      paragraphs.push_back(std::move(next));
      paragraph = paragraphs.size() - 1;
      inParagraph = true;
    };
    if (macro == "SS") {
      start(ManParagraph{manLineText(line), true, ""});
      continue;
    }
    if (macro == "TP" || macro == "PP" || macro == "P" || macro == "LP") {
      start(ManParagraph{});
      wantTag = macro == "TP";
      joinNext = false;
      continue;
    }
    if (macro == "TQ") {
      // One more tag of the same entry.
      if (inParagraph) paragraphs[paragraph].tag += ", ";
      wantTag = true;
      // The ", " just added already ends in a blank, so add must not put in another: tags "-n" and
      // "--name" become "-n, --name", which entryNames splits again.
      joinNext = true;
      continue;
    }
    bool join = false;
    std::string text = manLineText(line, &join);
    // A line of "\c" alone has no text but still has to reach joinNext below.
    if (text.empty() && !join) continue;
    if (!inParagraph) start(ManParagraph{});
    if (wantTag) {
      add(paragraphs[paragraph].tag, text);
      // A tag that ends in "\c" goes on in the next line, so that line is still tag and not text.
      wantTag = join;
    } else {
      add(paragraphs[paragraph].text, text);
    }
    joinNext = join;
  }
}

const ManSection* ManSource::section(std::string_view title) const {
  for (const ManSection& section : sections_) {
    // The pointer leads into sections_ and is good for as long as this ManSource lives.
    if (section.title == title) return &section;
  }
  return nullptr;
}

std::set<std::string> ManSource::entryNames(std::string_view title) const {
  std::set<std::string> names;
  for (const ManSection& section : sections_) {
    if (!title.empty() && section.title != title) continue;
    for (const ManParagraph& paragraph : section.paragraphs) {
      if (paragraph.heading || paragraph.tag.empty()) continue;
      std::size_t start = 0;
      while (start <= paragraph.tag.size()) {
        std::size_t comma = paragraph.tag.find(", ", start);
        if (comma == std::string::npos) comma = paragraph.tag.size();
        std::string name = trimmed(paragraph.tag.substr(start, comma - start));
        if (!name.empty()) names.insert(name);
        // For "-n, --name", 10 characters long, start goes 0, 4, 12 and the loop ends. A tag
        // ending in ", " gives one last empty name, which is dropped.
        start = comma + 2;
      }
    }
  }
  return names;
}

}  // namespace tavik::testing
