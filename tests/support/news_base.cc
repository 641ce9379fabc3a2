/*
 * Lays out a news base below root(), runs built programs on it and reads back its active file.
 * Construction writes the directories, tavik.ini and a set of empty files per group; batches can
 * then be added and made older before a program runs with TAVIK set to root(). The functions at
 * the end parse the active file and check it against an earlier copy.
 */
#include "tests/support/news_base.h"

#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace tavik::testing {

NewsBase::NewsBase(const std::vector<Group>& groups, bool snewsCompat,
                   const std::string& extraIni) {
  for (const char* dir : {"spool/news/newsbase", "spool/articles", "spool/mail", "spool/mqueue"}) {
    makeDir(root() + dir);
  }
  writeFile(root() + "tavik.ini",
            "# test installation\r\n"
            "UserID = tester\r\n"
            "Name = Test User\r\n"
            "Organisation = Testing\r\n"
            "Signature = .signature\r\n"
            "Domain = example.org\r\n"
            "NodeName = testnode\r\n"
            "Editor = true\r\n"
            "BaseDir = " + baseDir() + "\r\n" +
            "SnewsCompat = " + (snewsCompat ? "1" : "0") + "\r\n" + extraIni);
  std::string active;
  std::vector<Group> all = groups;
  // Every base gets junk ahead of the given groups, which is why expectActiveOldOrComplete counts
  // one entry more.
  all.insert(all.begin(), Group{"junk", "junk"});
  for (const Group& group : all) {
    active += group.name + " " + group.file + " 00000000 00000000 y\r\n";
    writeFile(groupFile(group.file), "");
    writeFile(groupFile(group.file, ".cdx"), "");
    if (snewsCompat) writeFile(groupFile(group.file, ".idx"), "");
  }
  writeFile(baseDir() + "active", active);
}

void NewsBase::addBatch(const std::string& name, const std::string& bytes) const {
  writeFile(newsDir() + name, bytes);
}

void NewsBase::ageBatch(const std::string& name, long seconds) const {
  namespace fs = std::filesystem;
  const fs::path path = newsDir() + name;
  // Counts back from the file's present time, so two calls with 60 make it 120 seconds older. A
  // missing file throws.
  fs::last_write_time(path, fs::last_write_time(path) - std::chrono::seconds(seconds));
}

ProgramResult NewsBase::run(const std::string& program, const std::vector<std::string>& args,
                            ProgramOptions options) const {
  options.environment.emplace_back("TAVIK", root());
  options.unsetEnvironment.push_back("SNEWS");
  if (options.workingDirectory.empty()) options.workingDirectory = root();
  return runProgram(builtProgram(program), args, options);
}

std::vector<ActiveEntry> parseActive(const std::string& text) {
  std::vector<ActiveEntry> entries;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    char name[128];
    char file[32];
    ActiveEntry entry;
    // The widths leave one byte of each buffer for the final null and must change with the sizes.
    // A line with fewer than four fields is skipped.
    if (std::sscanf(line.c_str(), "%127s %31s %lu %lu", name, file, &entry.low, &entry.high) == 4) {
      entry.name = name;
      entry.file = file;
      entries.push_back(entry);
    }
  }
  return entries;
}

// The result points into entries and is valid only while that vector lives unchanged; null means
// no such group.
const ActiveEntry* findActive(const std::vector<ActiveEntry>& entries, const std::string& name) {
  for (const ActiveEntry& entry : entries) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

}  // namespace tavik::testing

namespace tavik::testing {

void expectActiveOldOrComplete(const NewsBase& base, const std::string& before,
                               const std::vector<Group>& groups) {
  std::string active = base.activeText();
  if (active == before) return;
  ASSERT_FALSE(active.empty());
  // A last line cut short would lack its CR LF. A failed ASSERT_ leaves only this function; the
  // calling test goes on.
  ASSERT_EQ(active.substr(active.size() - 2), "\r\n");
  std::vector<ActiveEntry> entries = parseActive(active);
  EXPECT_EQ(entries.size(), groups.size() + 1);
  for (const Group& group : groups) EXPECT_NE(findActive(entries, group.name), nullptr);
}

}  // namespace tavik::testing
