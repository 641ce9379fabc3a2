/*
 * Reads the two directory trees of a NewsBase into a map from relative path to file bytes and
 * compares two such maps. snapshotNewsBase sends history.snw and the .idx files through blankWord,
 * so that a time differing from run to run doesn't count as a change. expectSameNewsBase walks the
 * expected map, then the actual one, and reports with non-fatal gtest failures, so one call can
 * name several files.
 */
#include "tests/support/news_base_snapshot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace tavik::testing {
namespace {

// Blanks the word-th blank-separated word of every line (from 0); a line
// that begins with a blank has an empty first word.
std::string blankWord(const std::string& text, int word) {
  std::string out;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    line = text.substr(at, end - at);
    at = end;
    // start steps past one blank for each word skipped. For word 1 of "a 123 b" it goes from 0 to
    // 2, stop is 5, and the line becomes "a T b". A line with too few words, or with no blank
    // after the chosen word, is kept unchanged.
    std::size_t start = 0;
    for (int w = 0; w < word && start != std::string::npos; ++w) {
      start = line.find(' ', start);
      if (start != std::string::npos) ++start;
    }
    if (start != std::string::npos) {
      std::size_t stop = line.find(' ', start);
      if (stop != std::string::npos) line = line.substr(0, start) + "T" + line.substr(stop);
    }
    out += line;
  }
  return out;
}

}  // namespace

NewsBaseSnapshot snapshotNewsBase(const NewsBase& base) {
  namespace fs = std::filesystem;
  NewsBaseSnapshot files;
  for (const std::string& dir : {base.baseDir(), base.newsDir()}) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
      if (!entry.is_regular_file()) continue;
      const std::string path = entry.path().string();
      // root() ends in "/", so the cut leaves a name such as spool/news/active, which matches
      // between installations in different temporary directories.
      const std::string name = path.substr(base.root().size());
      std::string bytes = readFile(path);
      if (name.size() >= 11 && name.compare(name.size() - 11, 11, "history.snw") == 0) {
        bytes = blankWord(bytes, 1);
      } else if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".idx") == 0) {
        bytes = blankWord(bytes, 2);
      }
      files[name] = bytes;
    }
  }
  return files;
}

void expectSameNewsBase(const NewsBaseSnapshot& actual, const NewsBaseSnapshot& expected) {
  for (const auto& [name, bytes] : expected) {
    auto found = actual.find(name);
    if (found == actual.end()) {
      ADD_FAILURE() << name << " missing";
      continue;
    }
    if (found->second == bytes) continue;
    // When one content is the beginning of the other, at stops at the shorter length.
    std::size_t at = 0;
    while (at < bytes.size() && at < found->second.size() && bytes[at] == found->second[at]) ++at;
    ADD_FAILURE() << name << " differs at byte " << at << " (" << found->second.size()
                  << " bytes, a clean run gives " << bytes.size() << ")";
  }
  for (const auto& [name, bytes] : actual) {
    if (!expected.count(name)) ADD_FAILURE() << name << " left behind";
  }
}

int environmentNumber(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::atoi(text) : fallback;
}

}  // namespace tavik::testing
