#pragma once

#include <string>
#include <string_view>

namespace tavik {

// Where a mail client hands the messages it retrieves: the bytes of each
// as they arrive, then its key (IMAP UID in decimal, or POP3 UIDL), which
// an IMAP server may send after the body.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual bool begin() = 0;
  virtual bool data(std::string_view bytes) = 0;
  virtual bool end(const std::string& key) = 0;
};

}  // namespace tavik
