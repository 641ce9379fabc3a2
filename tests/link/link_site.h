#pragma once

#include <string>
#include <vector>

#include "tests/support/news_base.h"

namespace tavik::testing {

// A news base set up for tavlink against a server on 127.0.0.1:port.
struct LinkSettings {
  int port = 119;
  std::string tls = "none";
  std::string caFile;
  std::string authFile = "/nonexistent/tavlink-netrc";
  int fetchFirst = 500;
  std::string sendmail = "/bin/false";
  std::string server = "127.0.0.1";
  std::string extra;  // further tavik.ini lines, CR LF ended
};

std::string linkIni(const LinkSettings& settings);

// Writes a queue entry as the composer does: "<n>.txt", then "<n>.wrk".
void writeQueueEntry(const std::string& queueDir, int number, const std::string& message,
                     const std::string& sender, const std::vector<std::string>& recipients);

// Articles of the batches in a NewsDir, in name order; each batch's counts
// must be exact.
std::vector<std::string> batchArticles(const std::string& newsDir);

// LF for CR LF.
std::string lfOnly(const std::string& text);

}  // namespace tavik::testing
