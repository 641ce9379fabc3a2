#pragma once

#include <string>

#include "common/settings.h"
#include "link/link_config.h"
#include "link/link_log.h"

namespace tavik {

// True when address is one of the news gateway's: ServerName@NewsServer, or
// with a one-character ServerName any address at NewsServer (one per group).
bool isGatewayAddress(const std::string& address, const std::string& serverName,
                      const std::string& newsServer);

// The message as sendmail takes it: LF line ends.
std::string withLfLineEnds(const std::string& message);

// tavlink send: every complete, unlocked entry of MailQueue is posted once
// (for its gateway recipients) and mailed (for every other recipient), and
// deleted once all of it was accepted.
class Sender {
 public:
  Sender(const Settings& settings, const LinkConfig& config, LinkLog& log, bool verbose);
  // False when the server could not be reached, refused the login or broke
  // off; refused entries are logged and kept (or moved aside).
  bool run();

 private:
  bool connect();

  const Settings& settings_;
  const LinkConfig& config_;
  LinkLog& log_;
  bool verbose_;
};

}  // namespace tavik
