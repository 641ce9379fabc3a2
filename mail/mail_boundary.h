#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavik {

// Where one message of a mail file ends and the next begins: at a line of
// four Ctrl-A characters (which this program writes after every message it
// adds) or at a line beginning with StartOfHeader ("From "). See
// mail_format.md.
class MailBoundary {
 public:
  // The line this program writes after every message it adds.
  static constexpr std::string_view kSeparatorLine = "\x01\x01\x01\x01\r\n";

  explicit MailBoundary(std::string startOfHeader) : startOfHeader_(std::move(startOfHeader)) {}

  const std::string& startOfHeader() const { return startOfHeader_; }

  // True when line is a message boundary: four Ctrl-A characters or
  // StartOfHeader at its start.
  bool isBoundary(std::string_view line) const;

  // The offset of the last line of text (after trailing line ends) when it
  // is a boundary line; -1 otherwise.
  int32_t endSeparator(std::string_view text) const;

 private:
  std::string startOfHeader_;
};

}  // namespace tavik
