#pragma once

// Writes a news base in the SNEWS layout: per group a group file of
// articles each followed by "@@@@END" CR LF and a ".idx" line per article,
// but no native index.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/support/batch_generator.h"
#include "tests/support/news_base.h"
#include "tests/support/temp_dir.h"

namespace tavik::testing {

// The groups an unbatcher files an article into: the carried groups of its
// Newsgroups value, in order, or junk when there are none.
inline std::vector<std::string> filedGroups(const GeneratedArticle& article,
                                            const std::vector<Group>& carried) {
  std::vector<std::string> result;
  std::string list = article.newsgroups + ",";
  std::size_t at = 0;
  for (std::size_t comma; (comma = list.find(',', at)) != std::string::npos; at = comma + 1) {
    std::string name = list.substr(at, comma - at);
    for (const Group& group : carried) {
      if (group.name == name) result.push_back(group.file);
    }
  }
  if (result.empty()) result.push_back("junk");
  return result;
}

inline std::string subjectLine(const std::string& text) {
  std::size_t at = text.find("\nSubject:");
  if (at == std::string::npos) return "";
  std::size_t end = text.find('\n', at + 1);
  return text.substr(at + 1, end - at - 1);
}

// Files articles into base (made with SnewsCompat 1) the SNEWS way, and
// writes the active file with the numbers.
inline void writeSnewsLayout(const NewsBase& base, const std::vector<Group>& groups,
                             const std::vector<GeneratedArticle>& articles, long time = 1700000000) {
  std::map<std::string, std::string> text;
  std::map<std::string, std::string> index;
  std::map<std::string, long> high;
  for (const GeneratedArticle& article : articles) {
    for (const std::string& file : filedGroups(article, groups)) {
      char numbers[64];
      std::snprintf(numbers, sizeof numbers, "%08ld %08ld %08ld  ",
                    static_cast<long>(text[file].size()), ++high[file], time);
      index[file] += numbers + subjectLine(article.text) + "\r\n";
      text[file] += article.text + "@@@@END\r\n";
    }
  }
  std::vector<Group> all = groups;
  all.insert(all.begin(), Group{"junk", "junk"});
  std::string active;
  for (const Group& group : all) {
    char line[160];
    std::snprintf(line, sizeof line, "%s %s %08d %08ld y\r\n", group.name.c_str(),
                  group.file.c_str(), 0, high[group.file]);
    active += line;
    writeFile(base.groupFile(group.file), text[group.file]);
    writeFile(base.groupFile(group.file, ".idx"), index[group.file]);
    std::remove(base.groupFile(group.file, ".cdx").c_str());
  }
  writeFile(base.baseDir() + "active", active);
}

}  // namespace tavik::testing
