/*
 * Prepares what a tavlink run reads and decodes what it leaves behind. Settings become tavik.ini
 * text, and a queued message becomes a pair of files in the queue directory. After a fetch, the
 * batches in NewsDir are split back into articles, which tests compare with LF text. No state is
 * kept between calls, so everything passes through the files.
 */
#include "tests/link/link_site.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/batch/news_base_check.h"

namespace tavik::testing {

std::string linkIni(const LinkSettings& s) {
  std::string ini = "NntpServer = " + s.server + "\r\nNntpPort = " + std::to_string(s.port) +
                    "\r\nNntpTls = " + s.tls + "\r\nNntpAuthFile = " +
                    s.authFile +
                    "\r\nFetchFirst = " + std::to_string(s.fetchFirst) +
                    "\r\nSendmail = " + s.sendmail + "\r\n";
  // An empty caFile leaves the setting out altogether instead of writing it blank.
  if (!s.caFile.empty()) ini += "NntpCaFile = " + s.caFile + "\r\n";
  return ini + s.extra;
}

void writeQueueEntry(const std::string& queueDir, int number, const std::string& message,
                     const std::string& sender, const std::vector<std::string>& recipients) {
  std::string base = queueDir + std::to_string(number);
  // Each file is completed under a ".new" name and then renamed, so its final name never shows
  // half a file. The ".wrk" comes last, so whoever sees it finds the message already there.
  writeFile(base + ".txt.new", message);
  std::filesystem::rename(base + ".txt.new", base + ".txt");
  // "mail2news@news" gives "news". Without an "@", npos + 1 wraps to 0 and the whole recipient is
  // taken.
  std::string host = recipients.empty() ? "" : recipients[0].substr(recipients[0].find('@') + 1);
  std::string work = host + "\r\n" + sender + "\r\n";
  for (const std::string& recipient : recipients) work += recipient + "\r\n";
  writeFile(base + ".wrk.new", work);
  std::filesystem::rename(base + ".wrk.new", base + ".wrk");
}

std::vector<std::string> batchArticles(const std::string& newsDir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(newsDir)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified. The sort compares characters, so "10" comes before "9".
  std::sort(names.begin(), names.end());
  std::vector<std::string> articles;
  for (const std::string& name : names) {
    EXPECT_NE(name[0], '.') << "a half-written batch is left: " << name;
    for (std::string& text : splitExactBatch(readFile(newsDir + name))) {
      articles.push_back(std::move(text));
    }
  }
  return articles;
}

std::string lfOnly(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly before an LF is dropped: "a\r\nb\rc" becomes "a\nb\rc".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

}  // namespace tavik::testing
