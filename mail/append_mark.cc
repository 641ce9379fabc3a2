/*
 * Stores one AppendMark as a small text file, one record to a line with its kind as the first
 * word. Names, keys and ids pass through markWord when written and parseMarkWord when read,
 * because the reader splits lines at white space. The mark is written through replaceFileDurably,
 * and its last line, "end", lets readAppendMark tell a whole text from a cut one.
 */
#include "mail/append_mark.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "mail/durable_file.h"
#include "mail/mail_marks.h"
#include "mail/mbox_delivery.h"

namespace tavik {

bool writeAppendMark(const std::string& path, const AppendMark& mark, std::string* error) {
  char range[96];
  // Offset 1000, length 250 and hash 0xff give "range 1000 250 00000000000000ff"; the longest
  // possible line is 65 characters with its line end.
  std::snprintf(range, sizeof range, "range %" PRId64 " %" PRId64 " %016" PRIx64 "\n", mark.offset,
                mark.length, mark.hash);
  std::string text = "mailbox " + markWord(mark.mailbox) + "\n" + range + "folder " + markWord(mark.server) +
                     " " + markWord(mark.folder) + " " + std::to_string(mark.uidValidity) + "\n";
  for (const auto& [key, id] : mark.messages) text += "+ " + markWord(key) + " " + markWord(id) + "\n";
  text += "end\n";
  return replaceFileDurably(path, text, error);
}

bool readAppendMark(const std::string& path, AppendMark* mark, bool* exists, std::string* error) {
  *exists = false;
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    if (errno == ENOENT) return true;
    *error = "Cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  *exists = true;
  std::string text;
  char buffer[65536];
  ssize_t n;
  // Reading stops at 64 MiB or on a read error; a text cut off there lacks its end line and is
  // reported as damaged.
  while ((n = ::read(descriptor, buffer, sizeof buffer)) > 0 && text.size() < (64u << 20)) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(descriptor);
  *mark = AppendMark{};
  std::istringstream lines(text);
  std::string line;
  bool haveMailbox = false, haveRange = false, haveFolder = false, ended = false;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream fields(line);
    std::string kind, a, b, c;
    fields >> kind;
    if (kind == "mailbox" && fields >> a) {
      haveMailbox = parseMarkWord(a, &mark->mailbox);
    } else if (kind == "range") {
      std::string hash;
      // Negative numbers are refused, since the offset and length later choose where the mailbox
      // is read and cut.
      haveRange = static_cast<bool>(fields >> mark->offset >> mark->length >> hash) && mark->offset >= 0 &&
                  mark->length >= 0 && std::sscanf(hash.c_str(), "%" SCNx64, &mark->hash) == 1;
    } else if (kind == "folder" && fields >> a >> b >> c) {
      haveFolder = parseMarkWord(a, &mark->server) && parseMarkWord(b, &mark->folder);
      mark->uidValidity = static_cast<uint32_t>(std::strtoul(c.c_str(), nullptr, 10));
    } else if (kind == "+" && fields >> a >> b) {
      std::string key, id;
      if (parseMarkWord(a, &key) && parseMarkWord(b, &id)) mark->messages.emplace_back(key, id);
    } else if (kind == "end") {
      ended = true;
    }
  }
  if (!haveMailbox || !haveRange || !haveFolder || !ended) {
    *error = path + " is damaged";
    return false;
  }
  return true;
}

bool removeAppendMark(const std::string& path, std::string* error) {
  // A mark already gone counts as removed, so the call can be repeated.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    *error = "Cannot remove " + path + ": " + std::strerror(errno);
    return false;
  }
  // Without this a crash could bring the mark back, to be settled a second time.
  syncDirectoryOf(path);
  return true;
}

}  // namespace tavik
