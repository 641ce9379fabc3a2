#pragma once

#include <string>
#include <vector>

#include "common/settings.h"

namespace tavik {

enum class MailProtocol { kImap, kPop3 };
enum class MailTls { kStartTls, kTls, kNone };

// tavlink's view of the Mail* settings, and the limits of a mail fetch.
struct MailConfig {
  std::string server;  // empty: no mail fetch
  MailProtocol protocol = MailProtocol::kImap;
  int port = 143;
  MailTls tls = MailTls::kStartTls;
  std::string caFile;  // empty: the system's trust store
  std::string folder = "INBOX";
  bool keep = true;
  std::string authFile;  // netrc form
  std::string mailbox;   // where the mail goes
  // The reader's marks of an unfinished in-place rewrite of the mailbox
  // (beside its index, in either place the index may be).
  std::vector<std::string> rewriteMarks;
  std::string baseDir;   // tavlink's own files
  // No byte for idleSeconds, or a message still incomplete slowSeconds
  // after its first byte while less than slowBytesPerSecond came: given up.
  int idleSeconds = 120;
  int slowSeconds = 600;
  long slowBytesPerSecond = 10 * 1024;
  // How long the mailbox's lock is waited for.
  int lockMilliseconds = 10000;
  // A group of messages is appended to the mailbox at about this size.
  long groupBytes = 32L * 1024 * 1024;
};

// False with *error naming the setting whose value cannot be used.
bool makeMailConfig(const Settings& settings, MailConfig* config, std::string* error);

}  // namespace tavik
