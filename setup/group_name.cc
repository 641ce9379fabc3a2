/*
 * Checks news group names and derives short, unused file names for groups. The two functions do
 * not call each other: the check answers with a message, empty for a good name, while the file
 * name choice takes any text and only reads the caller's set of taken names.
 */
#include "setup/group_name.h"

#include <cctype>

#include "common/visible_text.h"
#include "newsbase/active_file.h"

namespace tavik {

namespace {

bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '_';
}

}  // namespace

std::string checkGroupName(std::string_view name) {
  if (name.empty()) return "A group name cannot be empty";
  // Only the first 80 bytes are shown, so an overlong name cannot swamp the message.
  std::string shown = "Group name " + visibleText(name.substr(0, 80));
  if (name.size() > BaseGroup::kMaxName) {
    return shown + " is longer than " + std::to_string(BaseGroup::kMaxName) + " characters";
  }
  // The particular complaints come before the general one, so a blank or capital gets its own
  // wording.
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == ' ' || c == '\t') return shown + " contains blanks";
    if (u < 0x20 || u == 0x7F) return shown + " contains control characters";
    if (c >= 'A' && c <= 'Z') return shown + " has capital letters: group names are lower case";
    if (c != '.' && !isNameCharacter(c)) {
      return shown + " contains \"" + visibleText(std::string(1, c)) +
             "\": a group name has lower-case letters, digits, \"+\", \"-\" and \"_\" in parts "
             "separated by dots";
    }
  }
  if (name.front() == '.' || name.back() == '.' || name.find("..") != std::string_view::npos) {
    return shown + " has an empty part: single dots separate the parts of a group name";
  }
  return "";
}

std::string chooseGroupFileName(std::string_view name, const std::set<std::string>& taken) {
  std::string stem;
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    // The 0x80 test keeps the result plain ASCII in any locale.
    if (u < 0x80 && std::isalnum(u)) stem += static_cast<char>(std::tolower(u));
    if (stem.size() == BaseGroup::kMaxFile) break;
  }
  if (stem.empty()) stem = "group";
  if (!taken.count(stem)) return stem;
  for (unsigned number = 1;; ++number) {
    std::string suffix = std::to_string(number);
    // The stem gives up only the room the number needs: "group" is short enough to stay whole and
    // becomes "group1".
    std::string candidate = stem.substr(0, BaseGroup::kMaxFile - suffix.size()) + suffix;
    if (!taken.count(candidate)) return candidate;
  }
}

}  // namespace tavik
