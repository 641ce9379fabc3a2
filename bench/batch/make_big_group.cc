// Makes one group of an installation hold many short articles, written
// directly rather than filed: the group file, its native index and its
// SNEWS index are replaced, its active line gets low 0 and high COUNT, and
// with a history time each article gets a history line, the first OLD of
// them filed at that time, the rest now. A body is one short line, or
// about BODY bytes of lines.
//
//   make_big_group BASEDIR GROUP COUNT [old-time OLD [BODY]]

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "newsbase/article_scanner.h"
#include "newsbase/index_entry.h"
#include "platform/file.h"

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "make_big_group: %s\n", what.c_str());
  std::exit(1);
}

std::string padded(long n) {
  char text[24];
  std::snprintf(text, sizeof text, "%08ld", n);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tavik;
  if (argc != 4 && argc != 6 && argc != 7) {
    std::fprintf(stderr, "usage: %s BASEDIR GROUP COUNT [old-time OLD [BODY]]\n", argv[0]);
    return 2;
  }
  const std::string base = std::string(argv[1]) + "/";
  const std::string name = argv[2];
  const long count = std::atol(argv[3]);
  const long oldTime = argc >= 6 ? std::atol(argv[4]) : 0;
  const long old = argc >= 6 ? std::atol(argv[5]) : 0;
  std::string body = "A short article.\r\n";
  if (argc == 7) {
    const std::size_t bytes = static_cast<std::size_t>(std::atol(argv[6]));
    body.clear();
    while (body.size() < bytes) body += "Some words of a body line, long enough to look like news text.\r\n";
  }

  // The group's line in the active file.
  std::ifstream in(base + "active", std::ios::binary);
  std::string active, line, file;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string group, groupFile;
    words >> group >> groupFile;
    if (group == name) {
      file = groupFile;
      line = name + " " + file + " 00000000 " + padded(count) + " y\r";
    }
    active += line + "\n";
  }
  in.close();
  if (file.empty()) fail("no group " + name);

  const std::string path = base + "newsbase/" + file;
  std::unique_ptr<File> group = File::open(path, "wb");
  std::unique_ptr<File> index = File::open(path + ".cdx", "wb");
  std::unique_ptr<File> snews = File::open(path + ".idx", "wb");
  std::unique_ptr<File> history;
  if (oldTime != 0) history = File::open(base + "history.snw", "ab");
  if (!group || !index || !snews || (oldTime != 0 && !history)) fail("cannot write " + path);
  const long now = static_cast<long>(std::time(nullptr));
  std::string text, lines, historyLines;
  int64_t offset = 0;
  for (long i = 1; i <= count; ++i) {
    const std::string subject = "Subject: Topic " + std::to_string(i % 5000) + " of " + name;
    const std::string id = "<" + std::to_string(i) + "." + file + "@big.example.org>";
    std::string article = "Path: bench!not-for-mail\r\nFrom: writer" + std::to_string(i % 97) +
                          "@example.org\r\nNewsgroups: " + name + "\r\n";
    const std::size_t subjectPos = article.size() + 9;
    article += subject + "\r\n";
    const std::size_t messageIdPos = article.size() + 12;
    article += "Message-ID: " + id + "\r\n";
    article += "Date: Wed, 23 Dec 2026 12:00:00 GMT\r\n\r\n" + body;
    IndexEntry entry;
    entry.offset = static_cast<int32_t>(offset);
    entry.length = static_cast<uint32_t>(article.size());
    entry.subjectPos = static_cast<uint16_t>(subjectPos);
    entry.messageIdPos = static_cast<uint16_t>(messageIdPos);
    if (!entry.write(*index, subjectFingerprint(subject.substr(9)))) fail("cannot write the index");
    const long filed = i <= old ? oldTime : now;
    lines += padded(static_cast<long>(offset)) + " " + padded(i) + " " + std::to_string(filed) + "  " + subject + "\r\n";
    if (history) historyLines += id + " " + std::to_string(filed) + " " + name + " " + padded(i) + "  \r\n";
    text += article + "@@@@END\r\n";
    offset += static_cast<int64_t>(article.size()) + 9;
    if (text.size() > (1 << 20) || i == count) {
      if (!group->write(text) || !snews->write(lines) || (history && !history->write(historyLines))) {
        fail("cannot write " + path);
      }
      text.clear();
      lines.clear();
      historyLines.clear();
    }
  }
  if (!group->close() || !index->close() || !snews->close() || (history && !history->close())) {
    fail("cannot write " + path);
  }
  std::ofstream(base + "active", std::ios::binary | std::ios::trunc) << active;
  std::printf("%s: %ld articles, %.1f MB in %s\n", name.c_str(), count, offset / 1e6, path.c_str());
  return 0;
}
