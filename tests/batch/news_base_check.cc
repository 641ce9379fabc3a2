/*
 * Takes batches and article texts apart and compares a news base on disk with the texts it should
 * hold. The central check walks the fixed-size records of the native index and follows each into
 * the group file, requiring that articles and separators lie end to end without gaps. It then
 * holds the counts of the active file and, in SNEWS mode, the text index against the same records.
 * Failures are reported through GoogleTest, so these functions must be called from a running test.
 */
#include "tests/batch/news_base_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>

namespace tavik::testing {
namespace {

// Reads a little-endian number from the last byte to the first: the bytes 10 02 00 (hex) give
// 0x210, or 528. The cast to uint8_t keeps bytes from 0x80 up from being sign-extended into the
// higher bits.
uint32_t le(const std::string& bytes, std::size_t at, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

}  // namespace

// Each count is trusted to lead to the next batch line. If one does not, the failure is recorded
// and the articles found so far are returned.
std::vector<std::string> splitExactBatch(const std::string& batch) {
  std::vector<std::string> articles;
  std::size_t at = 0;
  while (at < batch.size()) {
    std::size_t end = batch.find('\n', at);
    if (end == std::string::npos || batch.compare(at, 9, "#! rnews ") != 0) {
      ADD_FAILURE() << "not a batch line at " << at;
      break;
    }
    // Nine is the length of "#! rnews ", so only the number is converted. Should it reach past the
    // end, substr returns what is there and the loop stops.
    std::size_t length = std::stoul(batch.substr(at + 9, end - at - 9));
    articles.push_back(batch.substr(end + 1, length));
    at = end + 1 + length;
  }
  return articles;
}

std::vector<std::string> groupNames(const std::string& newsgroups) {
  std::vector<std::string> names;
  std::string name;
  // The added comma closes the last name, so it needs no code after the loop. Empty names are
  // dropped: "a, b" gives just "a" and "b".
  for (char c : newsgroups + ",") {
    if (c == ',' || c == ' ' || c == '\t') {
      if (!name.empty()) names.push_back(name);
      name.clear();
    } else {
      name += c;
    }
  }
  return names;
}

std::string headerValue(const std::string& text, const std::string& keyword) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // A blank line ends the headers, with or without a carriage return, so a matching line in the
    // body is not taken for a header.
    if (line.empty() || line == "\r") break;
    // Matches the start of the line with case respected, and the keyword must bring its colon, or
    // "Subject" would match a longer header name.
    if (line.compare(0, keyword.size(), keyword) == 0) {
      std::string value = line.substr(keyword.size());
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      if (!value.empty() && value.back() == '\r') value.pop_back();
      return value;
    }
  }
  return {};
}

void expectGroupHolds(const NewsBase& base, const std::string& name, const std::string& file,
                      const std::vector<std::string>& texts, bool snewsCompat) {
  SCOPED_TRACE("group " + name);
  // The separator depends on the mode and differs in length, 9 bytes or 6, so all offsets below
  // use its size.
  const std::string separator = snewsCompat ? "@@@@END\r\n" : "\x01\x01\x01\x01\r\n";
  std::string group = readFile(base.groupFile(file));
  std::string index = readFile(base.groupFile(file, ".cdx"));
  // Index records have 24 bytes each. A wrong count ends the check here, because the loop below
  // would read beyond the index.
  ASSERT_EQ(index.size(), texts.size() * 24) << "index records";

  // Kept in a variable because entry points into it.
  std::vector<ActiveEntry> active = parseActive(base.activeText());
  const ActiveEntry* entry = findActive(active, name);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->high - entry->low, texts.size());

  std::size_t expectedOffset = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE("article " + std::to_string(i));
    uint32_t offset = le(index, i * 24, 4);
    uint32_t length = le(index, i * 24 + 4, 3);
    EXPECT_EQ(offset, expectedOffset);
    EXPECT_EQ(length, texts[i].size());
    // Must stop the check when it fails: the substr calls below throw if they start past the end
    // of the group file.
    ASSERT_LE(offset + length + separator.size(), group.size());
    EXPECT_EQ(group.substr(offset, length), texts[i]);
    EXPECT_EQ(group.substr(offset + length, separator.size()), separator);
    // Header positions are two bytes wide and count from the start of the article, not of the
    // group file.
    uint32_t subjectPos = le(index, i * 24 + 8, 2);
    std::string subject = headerValue(texts[i], "Subject:");
    // The subject is checked only in texts below 65536 bytes, the range a two-byte position can
    // cover.
    if (!subject.empty() && texts[i].size() < 65536) {
      EXPECT_EQ(group.substr(offset + subjectPos, subject.size()), subject);
    }
    uint32_t idPos = le(index, i * 24 + 10, 2);
    std::string id = headerValue(texts[i], "Message-ID:");
    if (!id.empty()) {
      EXPECT_EQ(group.substr(offset + idPos, id.size()), id);
    }
    expectedOffset = offset + length + separator.size();
  }
  // Text after the last separator, such as the rest of an article that was not completed, would
  // make the file longer than this.
  EXPECT_EQ(group.size(), expectedOffset);

  if (snewsCompat) {
    std::istringstream lines(readFile(base.groupFile(file, ".idx")));
    std::string line;
    std::size_t n = 0;
    while (std::getline(lines, line)) {
      ASSERT_LT(n, texts.size());
      long offset = 0;
      long number = 0;
      ASSERT_EQ(std::sscanf(line.c_str(), "%ld %ld", &offset, &number), 2);
      EXPECT_EQ(static_cast<uint32_t>(offset), le(index, n * 24, 4));
      // Numbers start one above low: with low at 0 the first line is article 1, the second article
      // 2.
      EXPECT_EQ(static_cast<unsigned long>(number), entry->low + 1 + n);
      ++n;
    }
    EXPECT_EQ(n, texts.size()) << "SNEWS index lines";
  }
}

}  // namespace tavik::testing
