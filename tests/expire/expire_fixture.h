/*
 * Runs the built programs on a temporary news base and reads back the files they leave, so that
 * tests can compare state before and after an expiry. A test files a batch through runIn, ages the
 * articles with dateHistory, calls runExpire and then inspects the result. Dating must come after
 * filing, because it rewrites lines that are already in the history. snapshot and expectConsistent
 * both rely on one numbering rule: index record i belongs to article low + 1 + i. No state is kept
 * between calls; every helper reads the files afresh.
 */
#pragma once

// A news base filed by the real unbatcher, with verbs for dating its
// articles (by rewriting history.snw) and for reading its files back.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/text_lines.h"
#include "tests/support/batch_generator.h"
#include "tests/support/news_base.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavik::testing {

inline ProgramResult runIn(const NewsBase& base, const std::string& program,
                           const std::vector<std::string>& args) {
  ProgramOptions options;
  options.environment.emplace_back("TAVIK", base.root());
  // An SNEWS variable set in the caller's environment must not reach the program under test.
  options.unsetEnvironment.push_back("SNEWS");
  options.workingDirectory = base.root();
  return runProgram(std::string(TAVIK_BINARY_DIR) + "/" + program, args, options);
}

inline ProgramResult runExpire(const NewsBase& base, const std::vector<std::string>& args) {
  return runIn(base, "expire/tavexpir", args);
}

// Only offset and length are decoded. The raw bytes are kept so that a test can compare the
// remaining fields without knowing their layout.
struct Record {
  int32_t offset = 0;
  uint32_t length = 0;
  std::string bytes;  // all 24
};

inline std::vector<Record> readIndex(const std::string& path) {
  std::string data = readFile(path);
  std::vector<Record> records;
  // An incomplete record at the end is ignored: a file of 50 bytes gives two records.
  for (std::size_t at = 0; at + 24 <= data.size(); at += 24) {
    const auto* p = reinterpret_cast<const unsigned char*>(data.data() + at);
    Record record;
    // The top byte is widened to unsigned before the shift, so it never shifts into the sign bit
    // of an int. Four bytes of FF come out as -1.
    record.offset = static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
    // The length has three bytes, lowest first: 10 27 00 in hexadecimal is 10000.
    record.length = p[4] | p[5] << 8 | p[6] << 16;
    record.bytes = data.substr(at, 24);
    records.push_back(record);
  }
  return records;
}

inline std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> result;
  std::string word;
  while (in >> word) result.push_back(word);
  return result;
}

// (group, number) of every copy the history file lists.
inline std::set<std::pair<std::string, long>> historyCopies(const std::string& text) {
  std::set<std::pair<std::string, long>> copies;
  for (const std::string& line : splitLines(text)) {
    std::vector<std::string> w = words(line);
    // Pairs start after the identifier and the time. A group without a number at the end is left
    // out, and a number that cannot be read makes stol throw.
    for (std::size_t i = 2; i + 1 < w.size(); i += 2) copies.emplace(w[i], std::stol(w[i + 1]));
  }
  return copies;
}

// Gives the history line of each message identifier the filing time
// now - age(id) seconds.
template <class AgeOf>
void dateHistory(const NewsBase& base, AgeOf ageOf) {
  long now = static_cast<long>(std::time(nullptr));
  std::string out;
  for (const std::string& line : splitLines(base.historyText())) {
    std::vector<std::string> w = words(line);
    // A line without both identifier and time is dropped from the rewritten file.
    if (w.size() < 2) continue;
    // The search starts behind the identifier, so digits inside it are not taken for the time. In
    // "<100@x> 100 junk 1" it finds the second 100 and keeps " junk 1" with its spacing.
    std::string rest = line.substr(line.find(w[1], w[0].size()) + w[1].size());
    out += w[0] + " " + std::to_string(now - ageOf(w[0])) + rest + "\r\n";
  }
  writeFile(base.baseDir() + "history.snw", out);
}

constexpr long kDay = 86400;

// Group file and its indexes as text per article number.
struct GroupSnapshot {
  unsigned long low = 0;
  unsigned long high = 0;
  std::map<long, std::string> articles;  // number -> text
};

inline GroupSnapshot snapshot(const NewsBase& base, const std::string& name,
                              const std::string& file) {
  GroupSnapshot snap;
  std::vector<ActiveEntry> entries = parseActive(base.activeText());
  const ActiveEntry* entry = findActive(entries, name);
  // A function that returns a value cannot use ASSERT, so the missing entry is reported here and
  // handled by the return below.
  EXPECT_NE(entry, nullptr) << name;
  if (!entry) return snap;
  snap.low = entry->low;
  snap.high = entry->high;
  std::string text = readFile(base.groupFile(file));
  std::vector<Record> records = readIndex(base.groupFile(file, ".cdx"));
  for (std::size_t i = 0; i < records.size(); ++i) {
    // With low at 3, record 0 is article 4.
    snap.articles[static_cast<long>(entry->low + 1 + i)] =
        text.substr(records[i].offset, records[i].length);
  }
  return snap;
}

// Checks the invariants every complete run leaves: high - low records, each
// pointing at its article, and (when kept) the SNEWS index in agreement.
inline void expectConsistent(const NewsBase& base, const std::string& name,
                             const std::string& file, bool snews = true) {
  SCOPED_TRACE(name);
  std::vector<ActiveEntry> entries = parseActive(base.activeText());
  const ActiveEntry* entry = findActive(entries, name);
  ASSERT_NE(entry, nullptr);
  std::string text = readFile(base.groupFile(file));
  std::vector<Record> records = readIndex(base.groupFile(file, ".cdx"));
  // Must stop the check on a mismatch, because the numbers derived from low would no longer fit
  // the records.
  ASSERT_EQ(records.size(), entry->high - entry->low);
  int64_t expected = 0;
  for (const Record& record : records) {
    // Articles follow one another, each with its separator line.
    EXPECT_EQ(record.offset, expected);
    ASSERT_LE(record.offset + record.length, text.size());
    // The separator depends on the layout, nine bytes for SNEWS and six otherwise. An article of
    // 500 bytes at offset 0 puts the next one at 509 or 506.
    std::string separator = snews ? "@@@@END\r\n" : "\x01\x01\x01\x01\r\n";
    EXPECT_EQ(text.substr(record.offset + record.length, separator.size()), separator);
    expected = record.offset + record.length + separator.size();
  }
  // Catches text left over behind the last article, which no record would point to.
  EXPECT_EQ(static_cast<std::size_t>(expected), text.size());
  if (!snews) return;
  std::vector<std::string> lines = splitLines(readFile(base.groupFile(file, ".idx")));
  ASSERT_EQ(lines.size(), records.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    long offset = -1, number = -1;
    ASSERT_EQ(std::sscanf(lines[i].c_str(), "%ld %ld", &offset, &number), 2);
    EXPECT_EQ(offset, records[i].offset);
    EXPECT_EQ(static_cast<unsigned long>(number), entry->low + 1 + i);
  }
}

}  // namespace tavik::testing
