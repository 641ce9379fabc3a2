#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/mail_config.h"
#include "link/mail_connection.h"
#include "link/message_sink.h"
#include "link/nntp_client.h"

namespace tavik {


struct ImapMessage {
  uint32_t uid = 0;
  int64_t size = 0;
};

// An IMAP4rev1 session as tavlink's mail fetch needs it: CAPABILITY first,
// STARTTLS before any login where MailTls = starttls (a server that does
// not offer it is refused, never talked to in clear), LOGIN or
// AUTHENTICATE PLAIN, then the folder. Every server line is bounded and
// every number checked; literals are read as counted bytes.
class ImapClient {
 public:
  explicit ImapClient(const MailConfig& config) : config_(config), connection_(config) {}

  bool open(const std::optional<Credentials>& credentials);
  // SELECT (EXAMINE when nothing will be changed on the server).
  bool select(const std::string& folder, bool readOnly, uint32_t* uidValidity);
  // The UIDs of every message of the folder (sizes left 0).
  bool listMessages(std::vector<ImapMessage>* messages);
  // The Message-ID of each of uids (absent where a message has none).
  bool fetchMessageIds(const std::vector<uint32_t>& uids, std::map<uint32_t, std::string>* ids);
  // BODY.PEEK[] of uids, in one pipelined command.
  bool fetchBodies(const std::vector<uint32_t>& uids, MessageSink& sink);
  // \Deleted on uids, then UID EXPUNGE of them where the server has
  // UIDPLUS (*expunged tells).
  bool remove(const std::vector<uint32_t>& uids, bool* expunged);
  void logout();

  const std::string& error() const { return connection_.error(); }

  static constexpr std::size_t kMaxLine = 64 * 1024;
  // A literal cannot be longer than a mailbox may grow.
  static constexpr int64_t kMaxLiteral = 2147483647;
  static constexpr int kMaxNesting = 32;
  // Servers take command lines of 8 KB at least (RFC 7162 asks 8192).
  static constexpr std::size_t kMaxSet = 7000;

 private:
  struct Tagged {
    std::string status;  // OK, NO or BAD
    std::string text;
  };
  bool command(const std::string& line, Tagged* reply,
               const std::function<bool(std::string&)>& untagged = nullptr);
  bool readUntilTagged(const std::string& tag, Tagged* reply,
                       const std::function<bool(std::string&)>& untagged);
  bool readCapabilities(const std::string& text);
  bool login(const Credentials& credentials);
  // One "* n FETCH (...)" whose first line is line: a body goes to
  // bodies, a Message-ID into ids, UID and size into lastUid_, lastSize_.
  bool parseFetch(std::string& line, MessageSink* bodies, std::map<uint32_t, std::string>* ids);

  const MailConfig& config_;
  MailConnection connection_;
  std::vector<std::string> capabilities_;
  int nextTag_ = 1;
  uint32_t lastUid_ = 0;
  int64_t lastSize_ = -1;

 public:
  bool has(std::string_view capability) const;
};

// "1:5,7,9:10" for sorted uids.
std::string uidSet(const std::vector<uint32_t>& uids);
// The same in sets of at most maxLength characters (one range may pass
// it), so that no command line grows past what servers take.
std::vector<std::string> uidSets(const std::vector<uint32_t>& uids, std::size_t maxLength);

}  // namespace tavik
