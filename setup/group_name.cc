#include "setup/group_name.h"

#include <cctype>

#include "newsbase/active_file.h"

namespace tavik {

std::string checkGroupName(std::string_view name) {
  std::string shown(name.substr(0, 80));
  if (name.empty()) return "A group name cannot be empty";
  if (name.size() > BaseGroup::kMaxName) {
    return "Group name " + shown + " is longer than " + std::to_string(BaseGroup::kMaxName) +
           " characters";
  }
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == ' ') return "Group name " + shown + " contains blanks";
    if (u < 0x20 || u == 0x7F) {
      // Shown with "?" in their place: the raw bytes could garble the terminal.
      for (char& d : shown) {
        unsigned char v = static_cast<unsigned char>(d);
        if (v < 0x20 || v == 0x7F) d = '?';
      }
      return "Group name " + shown + " contains control characters";
    }
    if (c == '/') return "Group name " + shown + " contains \"/\"";
  }
  return "";
}

std::string chooseGroupFileName(std::string_view name, const std::set<std::string>& taken) {
  std::string stem;
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x80 && std::isalnum(u)) stem += static_cast<char>(std::tolower(u));
    if (stem.size() == BaseGroup::kMaxFile) break;
  }
  if (stem.empty()) stem = "group";
  if (!taken.count(stem)) return stem;
  for (unsigned number = 1;; ++number) {
    std::string suffix = std::to_string(number);
    std::string candidate = stem.substr(0, BaseGroup::kMaxFile - suffix.size()) + suffix;
    if (!taken.count(candidate)) return candidate;
  }
}

}  // namespace tavik
