#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace tavik {

// What the mail fetch has delivered from one server's folder: the folder's
// UIDVALIDITY (0 for POP3) and, per message delivered, its key (the IMAP
// UID in decimal, or the POP3 UIDL) and its Message-ID ("" when it has
// none).
struct FolderMarks {
  uint32_t uidValidity = 0;
  std::map<std::string, std::string> delivered;
};

// BaseDir + "tavlink.mailmarks", see tavlink_files.md.
class MailMarks {
 public:
  explicit MailMarks(std::string path) : path_(std::move(path)) {}

  // A missing file is an empty one; lines that do not parse are dropped.
  bool load(std::string* error);
  // Through a temporary, synced and renamed, the directory synced after.
  bool save(std::string* error) const;
  FolderMarks& folder(const std::string& server, const std::string& folder) {
    return folders_[{server, folder}];
  }

 private:
  std::string path_;
  std::map<std::pair<std::string, std::string>, FolderMarks> folders_;
};

// A word of the marks files: bytes up to a blank, "%" and controls as
// "%XX"; "-" for the empty text.
std::string markWord(std::string_view text);
// The text of a word; false for one that is malformed.
bool parseMarkWord(std::string_view word, std::string* text);

}  // namespace tavik
