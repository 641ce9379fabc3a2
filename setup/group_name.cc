/*
 * Checks a news group name byte by byte and derives a short file name from it that is not yet
 * taken.
 */
#include "setup/group_name.h"

#include <cctype>

#include "common/visible_text.h"
#include "newsbase/active_file.h"

namespace tavik {

std::string checkGroupName(std::string_view name) {
  if (name.empty()) return "A group name cannot be empty";
  // Shortened to 80 bytes and made visible, since this text goes into a message before the name
  // has passed any check.
  std::string shown = "Group name " + visibleText(name.substr(0, 80));
  if (name.size() > BaseGroup::kMaxName) {
    return shown + " is longer than " + std::to_string(BaseGroup::kMaxName) + " characters";
  }
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == ' ' || c == '\t') return shown + " contains blanks";
    if (u < 0x20 || u == 0x7F) return shown + " contains control characters";
    // A server would read these as a pattern (wildmat), not as a name.
    if (std::string_view("*?[]\\!,").find(c) != std::string_view::npos) {
      return shown + " contains \"" + std::string(1, c) + "\", which a news server reads as a pattern";
    }
  }
  return "";
}

std::string chooseGroupFileName(std::string_view name, const std::set<std::string>& taken) {
  std::string stem;
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    // Only ASCII counts, so 8-bit letters are dropped whatever the locale.
    if (u < 0x80 && std::isalnum(u)) stem += static_cast<char>(std::tolower(u));
    if (stem.size() == BaseGroup::kMaxFile) break;
  }
  if (stem.empty()) stem = "group";
  if (!taken.count(stem)) return stem;
  for (unsigned number = 1;; ++number) {
    std::string suffix = std::to_string(number);
    // The stem gives way only as far as the number needs: "altc" has room and becomes "altc1",
    // while a full stem of 8 loses its last character.
    std::string candidate = stem.substr(0, BaseGroup::kMaxFile - suffix.size()) + suffix;
    if (!taken.count(candidate)) return candidate;
  }
}

}  // namespace tavik
