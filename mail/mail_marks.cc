/*
 * Keeps the marks of delivered mail as text, one "folder" line per server and folder, followed by
 * a "+" line per delivered message. Loading reads the whole file, splits each line at blanks and
 * decodes its words into the map; saving encodes the map again and replaces the file in one step.
 * Both directions rely on the word coding, which leaves no blank or line end inside a word, so
 * splitting cannot cut a value apart.
 */
#include "mail/mail_marks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "mail/durable_file.h"

namespace tavik {
namespace {

constexpr std::size_t kMaxMarksFile = 1024L * 1024 * 1024;

// A run of blanks counts as one separator, so no field is ever empty; an empty value has to be
// written as "-" to keep its place.
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < line.size()) {
    std::size_t start = line.find_first_not_of(' ', pos);
    if (start == std::string::npos) break;
    std::size_t end = line.find(' ', start);
    if (end == std::string::npos) end = line.size();
    out.push_back(line.substr(start, end - start));
    pos = end;
  }
  return out;
}

// A file that does not exist is a success with *missing set and *text left as it was; any other
// failure fills *error and returns false.
bool readWholeFile(const std::string& path, std::string* text, bool* missing, std::string* error) {
  *missing = false;
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    if (errno == ENOENT) {
      *missing = true;
      return true;
    }
    *error = "Cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  text->clear();
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(descriptor, buffer, sizeof buffer);
    // A signal that interrupts the read is no error: the same read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = "Cannot read " + path + ": " + std::strerror(errno);
      ::close(descriptor);
      return false;
    }
    if (n == 0 || text->size() > kMaxMarksFile) break;
    text->append(buffer, static_cast<std::size_t>(n));
  }
  ::close(descriptor);
  return true;
}

}  // namespace

std::string markWord(std::string_view text) {
  if (text.empty()) return "-";
  std::string out;
  for (char c : text) {
    // Unsigned, since a plain char may be negative: bytes from 0x80 up would then pass the test
    // for controls and be escaped.
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F || c == '%') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", u);
      out += hex;
    } else {
      out += c;
    }
  }
  // A bare "-" stands for the empty text, so a real "-" is escaped to stay distinct.
  if (out == "-") return "%2D";
  return out;
}

bool parseMarkWord(std::string_view word, std::string* text) {
  text->clear();
  if (word == "-") return true;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (word[i] != '%') {
      *text += word[i];
      continue;
    }
    // Both digits must be present: "%2" has size 2, and 0 + 2 >= 2 rejects it.
    if (i + 2 >= word.size()) return false;
    unsigned value = 0;
    for (int k = 1; k <= 2; ++k) {
      char c = word[i + k];
      // Each digit shifts the earlier one up: "%2D" gives 2, then 2 * 16 + 13 = 45, which is "-".
      // Lower-case digits are refused.
      value <<= 4;
      if (c >= '0' && c <= '9') value |= static_cast<unsigned>(c - '0');
      else if (c >= 'A' && c <= 'F') value |= static_cast<unsigned>(c - 'A' + 10);
      else return false;
    }
    *text += static_cast<char>(value);
    i += 2;
  }
  return true;
}

bool MailMarks::load(std::string* error) {
  folders_.clear();
  std::string text;
  bool missing = false;
  if (!readWholeFile(path_, &text, &missing, error)) return false;
  std::istringstream lines(text);
  std::string line;
  FolderMarks* current = nullptr;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields = words(line);
    std::string first;
    std::string second;
    if (fields.size() == 4 && fields[0] == "folder" && parseMarkWord(fields[1], &first) &&
        parseMarkWord(fields[2], &second)) {
      char* end = nullptr;
      unsigned long validity = std::strtoul(fields[3].c_str(), &end, 10);
      if (*end != '\0' || validity > 0xFFFFFFFFUL) {
        // Without a current folder the "+" lines that follow are dropped, not credited to the
        // folder before.
        current = nullptr;
        continue;
      }
      current = &folders_[{first, second}];
      current->uidValidity = static_cast<uint32_t>(validity);
    } else if (current && fields.size() == 3 && fields[0] == "+" && parseMarkWord(fields[1], &first) &&
               parseMarkWord(fields[2], &second) && !first.empty()) {
      current->delivered[first] = second;
    }
  }
  return true;
}

bool MailMarks::save(std::string* error) const {
  std::string text;
  for (const auto& [key, marks] : folders_) {
    // CR LF, as tavlink.marks is written.
    text += "folder " + markWord(key.first) + " " + markWord(key.second) + " " +
            std::to_string(marks.uidValidity) + "\r\n";
    // These follow their folder's line because load credits each "+" line to the folder last read.
    for (const auto& [uid, id] : marks.delivered) text += "+ " + markWord(uid) + " " + markWord(id) + "\r\n";
  }
  return replaceFileDurably(path_, text, error);
}

}  // namespace tavik
