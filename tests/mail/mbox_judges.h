#pragma once

// How other mail programs see an mbox file: Python's mailbox module and
// formail (procmail). The tests judge the files this suite writes by them.

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavik::testing {

struct MboxMessage {
  std::string from;  // the "From " line without its line end
  std::string text;  // what follows it
  bool operator==(const MboxMessage&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const MboxMessage& m) {
  return out << "{" << m.from << "|" << m.text << "}";
}

// The messages Python's mailbox.mbox finds: the "From " line and the bytes
// after it, the empty line before the next "From " line left out.
inline std::vector<MboxMessage> pythonMessages(const std::string& path) {
  static const char* const kScript =
      "import mailbox, sys\n"
      "box = mailbox.mbox(sys.argv[1], create=False)\n"
      "out = sys.stdout.buffer\n"
      "for key in box.iterkeys():\n"
      "    body = box.get_bytes(key)\n"
      "    start = box._toc[key][0]\n"
      "    box._file.seek(start)\n"
      "    line = box._file.readline().rstrip(b'\\r\\n')\n"
      "    out.write(b'%d %d\\n' % (len(line), len(body)) + line + body)\n";
  ProgramResult result = runProgram("/usr/bin/python3", {"-c", kScript, path});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  std::vector<MboxMessage> messages;
  std::size_t at = 0;
  while (at < result.out.size()) {
    const std::size_t end = result.out.find('\n', at);
    if (end == std::string::npos) break;
    std::size_t fromLength = 0;
    std::size_t textLength = 0;
    if (std::sscanf(result.out.c_str() + at, "%zu %zu", &fromLength, &textLength) != 2) break;
    MboxMessage m;
    m.from = result.out.substr(end + 1, fromLength);
    m.text = result.out.substr(end + 1 + fromLength, textLength);
    messages.push_back(m);
    at = end + 1 + fromLength + textLength;
  }
  return messages;
}

// The messages `formail -s` splits the file into, each whole as formail
// hands it on ("From " line included).
inline std::vector<std::string> formailMessages(const std::string& path) {
  TempDir dir;
  ProgramResult result = runProgram(
      "/bin/sh", {"-c", "formail -s sh -c 'cat > \"$0/msg.$FILENO\"' \"$1\" < \"$2\"", "sh", dir.path(), path});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.path().c_str())) {
    while (dirent* e = readdir(d)) {
      if (std::string(e->d_name).rfind("msg.", 0) == 0) names.push_back(e->d_name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> messages;
  for (const std::string& name : names) messages.push_back(readFile(dir.file(name)));
  return messages;
}

// Both judges agree that path holds exactly these messages: each is a whole
// message as stored ("From " line through the empty line that ends it).
inline void expectMboxHolds(const std::string& path, const std::vector<std::string>& expected) {
  std::vector<MboxMessage> wanted;
  for (const std::string& m : expected) {
    const std::size_t lineEnd = m.find('\n');
    MboxMessage want;
    want.from = m.substr(0, lineEnd);
    if (!want.from.empty() && want.from.back() == '\r') want.from.pop_back();
    std::string text = m.substr(lineEnd + 1);
    // The empty line before the next "From " line is the file's, not the
    // message's.
    if (text.size() >= 1 && text.back() == '\n' && (text.size() == 1 || text[text.size() - 2] == '\n')) {
      text.pop_back();
    }
    want.text = text;
    wanted.push_back(want);
  }
  EXPECT_EQ(pythonMessages(path), wanted) << readFile(path);
  std::vector<std::string> split = formailMessages(path);
  EXPECT_EQ(split.size(), expected.size()) << readFile(path);
  for (std::size_t i = 0; i < split.size() && i < expected.size(); ++i) {
    // formail keeps the message whole; only a last empty line may differ.
    std::string a = split[i];
    std::string b = expected[i];
    while (!a.empty() && a.back() == '\n') a.pop_back();
    while (!b.empty() && b.back() == '\n') b.pop_back();
    EXPECT_EQ(a, b) << "formail message " << i;
  }
}

// The messages of an mbox file as stored: split before every "From " line
// that follows an empty line (or starts the file).
inline std::vector<std::string> storedMessages(const std::string& text) {
  std::vector<std::string> messages;
  std::size_t start = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t next = text.find('\n', at);
    next = next == std::string::npos ? text.size() : next + 1;
    if (next < text.size() && text.compare(next, 5, "From ") == 0 && next >= 2 && text[next - 2] == '\n') {
      messages.push_back(text.substr(start, next - start));
      start = next;
    }
    at = next;
  }
  if (start < text.size()) messages.push_back(text.substr(start));
  return messages;
}

}  // namespace tavik::testing
