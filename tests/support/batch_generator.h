#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavik::testing {

// Articles shaped like a real feed: long References, folded headers,
// "Re:" subjects, 8-bit bodies, body lines that look like batch lines,
// cross-posts (some to groups the news base does not carry).
struct GeneratedArticle {
  std::string messageId;
  std::string newsgroups;
  std::string subject;
  std::string text;  // LF line ends, final LF included
};

struct ArticleOptions {
  int count = 10;
  std::size_t minBody = 200;
  std::size_t maxBody = 2000;
  std::vector<std::string> groups = {"misc.test"};
  double crossPostRate = 0.2;
  double unknownGroupRate = 0.05;  // names a group the news base lacks
  std::size_t longReferences = 0;  // bytes of References on every fifth article
  uint32_t seed = 1;
  std::string idPrefix = "gen";
  bool eightBit = true;  // words with Latin letters in UTF-8 among the ASCII ones
};

std::vector<GeneratedArticle> generateArticles(const ArticleOptions& options);

// "#! rnews <length>\n" before every article. With crlf every LF becomes
// CR LF afterwards while the lengths still count LF only, as a batch
// converted by a transfer program looks.
std::string makeBatch(const std::vector<GeneratedArticle>& articles, bool crlf = false);

// One article with the given header lines (without line ends) and body.
std::string makeArticle(const std::vector<std::string>& headers, const std::string& body);

}  // namespace tavik::testing
