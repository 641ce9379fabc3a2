#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavik {

// How the messages of a mail file are told apart (mail_format.md).
//
// A file that begins with a "From " line is an mbox: only "From " lines
// separate its messages. A line of exactly four Ctrl-A characters followed
// by nothing but empty lines up to the next "From " line is an old
// separator, part of no message; any other Ctrl-A line is body text.
//
// A file that begins otherwise was written by an older version: lines that
// begin with four Ctrl-A characters or with StartOfHeader separate its
// messages.
class MailBoundary {
 public:
  static constexpr std::string_view kFromLine = "From ";
  static constexpr std::string_view kCtrlA4 = "\x01\x01\x01\x01";

  explicit MailBoundary(std::string startOfHeader) : startOfHeader_(std::move(startOfHeader)) {}

  const std::string& startOfHeader() const { return startOfHeader_; }

  // A boundary line of a file in the old form.
  bool isOldBoundary(std::string_view line) const;

  // The offset of the last line of text (after trailing line ends) when it
  // is an old separator, a "From " line or a StartOfHeader line; -1
  // otherwise. What a reader of one message leaves out at its end.
  int32_t endSeparator(std::string_view text) const;

 private:
  std::string startOfHeader_;
};

inline bool isFromLine(std::string_view line) { return line.starts_with(MailBoundary::kFromLine); }

// Exactly four Ctrl-A characters, with or without CR, with or without LF.
bool isOldSeparator(std::string_view line);

// A line holding nothing but its line end.
inline bool isEmptyLine(std::string_view line) { return line == "\n" || line == "\r\n" || line.empty(); }

}  // namespace tavik
