#pragma once

#include <string>
#include <vector>

#include "tests/support/dovecot_server.h"
#include "tests/support/news_base.h"

namespace tavik::testing {

// tavik.ini lines for a mail fetch from 127.0.0.1 (or host) into
// root + "mbox".
struct MailSettings {
  std::string server = "127.0.0.1";
  int port = 0;
  std::string protocol = "imap";
  std::string tls = "none";
  std::string caFile;
  std::string keep = "yes";
  std::string authFile;
  std::string mailbox;  // empty: none given
  std::string folder;
};

std::string mailIni(const MailSettings& settings);

// A netrc file, mode 0600, with one machine line.
std::string writeNetrc(const std::string& path, const std::string& machine, const std::string& login,
                       const std::string& password, unsigned mode = 0600);

// The messages of an mbox as a mail program reads them: split at "From "
// lines, the "From " line dropped, one ">" taken from each line matching
// ^>+From , the empty line before the next "From " line dropped.
std::vector<std::string> mboxMessages(const std::string& mbox);

// A message as the server hands it and the mailbox keeps it: CR LF as LF.
std::string asStored(const std::string& message);

// A test message with a Message-ID, a From line, n body lines.
std::string testMessage(int number, const std::string& body = "");

}  // namespace tavik::testing
