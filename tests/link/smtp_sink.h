#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace tavik::testing {

// Python's aiosmtpd on 127.0.0.1 and a free port, keeping every message it
// receives; and an msmtp configuration that delivers to it unchanged.
class SmtpSink {
 public:
  // Why the sink or msmtp cannot run here, or empty.
  static std::string unavailableReason();

  SmtpSink();
  ~SmtpSink();

  bool running() const { return pid_ > 0; }
  // The Sendmail setting that delivers here.
  std::string sendmail() const;

  struct Mail {
    std::string sender;
    std::vector<std::string> recipients;
    std::string data;  // as received, CR LF
  };
  std::vector<Mail> mails() const;

 private:
  TempDir dir_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace tavik::testing
