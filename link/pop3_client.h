#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/mail_config.h"
#include "link/mail_connection.h"
#include "link/message_sink.h"
#include "link/nntp_client.h"

namespace tavik {

struct Pop3Message {
  long number = 0;
  std::string uidl;
  int64_t size = 0;
};

// A POP3 session as tavlink's mail fetch needs it: CAPA first, STLS before
// the login where MailTls = starttls (a server that does not offer it is
// refused), USER and PASS, UIDL and LIST, RETR (pipelined where the
// server says PIPELINING), DELE, and QUIT, which is when deletions take
// effect. Every line is bounded and every number checked.
class Pop3Client {
 public:
  explicit Pop3Client(const MailConfig& config) : config_(config), connection_(config) {}

  bool open(const std::optional<Credentials>& credentials);
  // Every message of the mailbox with its UIDL and size.
  bool list(std::vector<Pop3Message>* messages);
  // RETR of each message, in order; each ends under its UIDL.
  bool retrieve(const std::vector<Pop3Message>& messages, MessageSink& sink);
  bool remove(const std::vector<Pop3Message>& messages);
  // QUIT: what was removed goes now.
  bool quit();

  const std::string& error() const { return connection_.error(); }
  static constexpr std::size_t kMaxLine = 8 * 1024;

 private:
  // One status line: true for +OK; *text is the rest.
  bool status(std::string* text);
  bool command(const std::string& line, std::string* text, bool* positive);
  bool readList(std::vector<std::string>* lines);

  const MailConfig& config_;
  MailConnection connection_;
  std::vector<std::string> capabilities_;
  bool has(const std::string& capability) const;
};

}  // namespace tavik
