#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tavik::testing {

// A private Dovecot (IMAP and POP3) on 127.0.0.1 and free ports, in a
// throw-away directory with its own configuration and Maildir store,
// stopped by its PID when the object goes.
struct DovecotOptions {
  // name:password pairs that may log in.
  std::vector<std::pair<std::string, std::string>> users = {{"alice", "secret"}};
  // Certificate and key: STARTTLS, STLS and the implicit-TLS ports. Empty:
  // plain text only.
  std::string certFile;
  std::string keyFile;
  // No UIDPLUS (UID EXPUNGE) offered.
  bool withoutUidPlus = false;
};

class DovecotServer {
 public:
  // Why Dovecot cannot run here, or empty when it can.
  static std::string unavailableReason();

  explicit DovecotServer(const DovecotOptions& options = {});
  ~DovecotServer();
  DovecotServer(const DovecotServer&) = delete;
  DovecotServer& operator=(const DovecotServer&) = delete;

  bool running() const { return pid_ > 0; }
  const std::string& error() const { return error_; }
  int imapPort() const { return imapPort_; }
  int imapsPort() const { return imapsPort_; }
  int pop3Port() const { return pop3Port_; }
  int pop3sPort() const { return pop3sPort_; }

  // Puts a message into user's INBOX as a delivery agent does (Maildir
  // tmp/, then new/); the server keeps its bytes.
  void deliver(const std::string& user, const std::string& message);
  // What user's INBOX holds now, in delivery order.
  std::vector<std::string> messages(const std::string& user) const;
  // How many of them carry the \Seen flag, and \Deleted.
  int countFlagged(const std::string& user, char flag) const;
  // Moves the folder's UIDVALIDITY on (its index files removed).
  void resetUidValidity(const std::string& user);
  std::string log() const;

 private:
  std::string maildir(const std::string& user) const;
  void stop();

  std::string dir_;
  int imapPort_ = 0;
  int imapsPort_ = 0;
  int pop3Port_ = 0;
  int pop3sPort_ = 0;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  int serial_ = 0;
  pid_t pid_ = -1;
  std::string error_;
};

}  // namespace tavik::testing
