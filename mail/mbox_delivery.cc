#include "mail/mbox_delivery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <memory>

namespace tavik {
namespace {

constexpr std::string_view kFrom = "From ";

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if ((text[i] | 0x20) != (prefix[i] | 0x20)) return false;
  }
  return true;
}

// The value of the first header field named name (with its colon), its
// continuation lines joined; nullopt-like empty result with *found false.
std::string fieldValue(std::string_view header, std::string_view name, bool* found) {
  *found = false;
  std::size_t pos = 0;
  while (pos < header.size()) {
    std::size_t end = header.find('\n', pos);
    if (end == std::string_view::npos) end = header.size();
    std::string_view line = header.substr(pos, end - pos);
    if (startsWithNoCase(line, name)) {
      *found = true;
      std::string value(line.substr(name.size()));
      pos = end + 1;
      while (pos < header.size() && (header[pos] == ' ' || header[pos] == '\t')) {
        end = header.find('\n', pos);
        if (end == std::string_view::npos) end = header.size();
        value += ' ';
        value.append(header.substr(pos, end - pos));
        pos = end + 1;
      }
      for (char& c : value) {
        if (c == '\r' || c == '\t') c = ' ';
      }
      return value;
    }
    pos = end + 1;
  }
  return "";
}

std::string addressOf(const std::string& value) {
  std::size_t open = value.find('<');
  std::string address;
  if (open != std::string::npos) {
    std::size_t close = value.find('>', open);
    address = value.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
  } else {
    // "a@b (Name)" or a bare address: the first word holding an "@".
    std::size_t pos = 0;
    std::string first;
    while (pos < value.size()) {
      std::size_t start = value.find_first_not_of(' ', pos);
      if (start == std::string::npos) break;
      std::size_t end = value.find(' ', start);
      std::string word = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (first.empty()) first = word;
      if (word.find('@') != std::string::npos) {
        address = word;
        break;
      }
      pos = end == std::string::npos ? value.size() : end;
    }
    if (address.empty()) address = first;
  }
  // One word on the "From " line: nothing blank or control.
  std::string clean;
  for (char c : address) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u > 0x20 && u != 0x7F) clean += c;
  }
  return clean;
}

}  // namespace

std::string mboxSender(std::string_view header) {
  bool found = false;
  std::string returnPath = fieldValue(header, "Return-Path:", &found);
  if (found) {
    std::string address = addressOf(returnPath);
    if (!address.empty()) return address;
  }
  std::string from = fieldValue(header, "From:", &found);
  if (found) {
    std::string address = addressOf(from);
    if (!address.empty()) return address;
  }
  return "MAILER-DAEMON";
}

std::string mboxTime(std::time_t when) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  struct tm local = {};
  localtime_r(&when, &local);
  char text[64];
  std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d", kDays[local.tm_wday % 7],
                kMonths[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                local.tm_year + 1900);
  return text;
}

MboxFormatter::MboxFormatter(std::time_t when) : when_(when) {}

void MboxFormatter::put(std::string_view bytes, std::string* out) {
  out->append(bytes);
  written_ += static_cast<int64_t>(bytes.size());
}

void MboxFormatter::add(std::string_view bytes, std::string* out) {
  if (!inHeader_) {
    emitLines(bytes, out);
    return;
  }
  std::size_t searchFrom = header_.size() >= 2 ? header_.size() - 2 : 0;
  header_.append(bytes);
  // A message that begins with its empty line has no header.
  std::size_t end = std::string::npos;
  if (header_.rfind("\n", 0) == 0) {
    end = 1;
  } else if (header_.rfind("\r\n", 0) == 0) {
    end = 2;
  } else {
    for (std::size_t i = header_.find('\n', searchFrom); i != std::string::npos;
         i = header_.find('\n', i + 1)) {
      std::size_t next = i + 1;
      if (next < header_.size() && header_[next] == '\n') {
        end = next + 1;
        break;
      }
      if (next + 1 < header_.size() && header_[next] == '\r' && header_[next + 1] == '\n') {
        end = next + 2;
        break;
      }
    }
  }
  if (end == std::string::npos && header_.size() <= kMaxHeader) return;
  if (end == std::string::npos) end = header_.size();
  std::string rest = header_.substr(end);
  header_.resize(end);
  endHeader(out);
  emitLines(rest, out);
}

void MboxFormatter::endHeader(std::string* out) {
  inHeader_ = false;
  bool found = false;
  std::string id = fieldValue(header_, "Message-ID:", &found);
  std::size_t open = id.find('<');
  std::size_t close = open == std::string::npos ? std::string::npos : id.find('>', open);
  messageId_ = close == std::string::npos ? "" : id.substr(open, close - open + 1);
  put("From " + mboxSender(header_) + " " + mboxTime(when_) + "\n", out);
  std::string header;
  header.swap(header_);
  emitLines(header, out);
}

void MboxFormatter::emitLines(std::string_view bytes, std::string* out) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    char c = bytes[i];
    if (pendingCr_) {
      pendingCr_ = false;
      if (c == '\n') {
        // CR LF: the line ends in LF; handled below as a plain LF.
      } else {
        // A lone CR is text of the line.
        if (deciding_) {
          lineStart_ += '\r';
          put(lineStart_, out);
          lineStart_.clear();
          deciding_ = false;
        } else {
          put("\r", out);
        }
        lastWasNewline_ = false;
      }
    }
    if (c == '\r') {
      pendingCr_ = true;
      ++i;
      continue;
    }
    if (c == '\n') {
      if (deciding_ && !lineStart_.empty()) put(lineStart_, out);
      lineStart_.clear();
      put("\n", out);
      deciding_ = true;
      lastWasNewline_ = true;
      ++i;
      continue;
    }
    lastWasNewline_ = false;
    if (deciding_) {
      lineStart_ += c;
      ++i;
      std::size_t quotes = std::min(lineStart_.find_first_not_of('>'), lineStart_.size());
      std::string_view rest = std::string_view(lineStart_).substr(quotes);
      if (rest.size() < kFrom.size() && kFrom.substr(0, rest.size()) == rest) continue;
      if (rest == kFrom) put(">", out);
      put(lineStart_, out);
      lineStart_.clear();
      deciding_ = false;
      continue;
    }
    // The rest of the line up to its end goes as it is; only the CR of
    // its CR LF is left out.
    const char* from = bytes.data() + i;
    const char* newline = static_cast<const char*>(std::memchr(from, '\n', bytes.size() - i));
    std::size_t stop = newline ? static_cast<std::size_t>(newline - bytes.data()) : bytes.size();
    std::size_t contentEnd = stop;
    if (contentEnd > i && bytes[contentEnd - 1] == '\r') {
      --contentEnd;
      if (!newline) pendingCr_ = true;
    }
    put(bytes.substr(i, contentEnd - i), out);
    i = newline ? stop : bytes.size();
  }
}

void MboxFormatter::finish(std::string* out) {
  if (inHeader_) endHeader(out);
  if (pendingCr_) {
    pendingCr_ = false;
    lineStart_ += '\r';
    lastWasNewline_ = false;
  }
  if (!lineStart_.empty()) {
    put(lineStart_, out);
    lineStart_.clear();
    lastWasNewline_ = false;
  }
  if (!lastWasNewline_) put("\n", out);
  put("\n", out);
  lastWasNewline_ = true;
  deciding_ = true;
}

std::string formatForMbox(std::string_view message, std::time_t when) {
  MboxFormatter formatter(when);
  std::string out;
  formatter.add(message, &out);
  formatter.finish(&out);
  return out;
}

bool syncDirectoryOf(const std::string& path) {
  std::string directory = directoryOf(path);
  if (directory.empty()) directory = ".";
  int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return false;
  bool synced = ::fsync(descriptor) == 0;
  ::close(descriptor);
  return synced;
}

MboxAppender::~MboxAppender() { close(); }

MboxAppender::Status MboxAppender::open(const std::string& path, int lockMilliseconds,
                                        std::string* error) {
  close();
  path_ = path;
  int created = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (created >= 0) {
    // Mail is private whatever the umask.
    bool ok = ::fchmod(created, 0600) == 0 && ::fsync(created) == 0;
    ::close(created);
    if (!ok || !syncDirectoryOf(path)) {
      *error = std::strerror(errno);
      return Status::kCannotCreate;
    }
  } else if (errno != EEXIST) {
    *error = std::strerror(errno);
    return Status::kCannotCreate;
  }
  int failure = 0;
  if (!lock_.acquire(path, lockMilliseconds, &failure)) {
    *error = std::strerror(failure);
    return failure == EAGAIN || failure == EACCES || failure == EWOULDBLOCK ? Status::kLocked
                                                                              : Status::kFailed;
  }
  descriptor_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (descriptor_ < 0) {
    *error = std::strerror(errno);
    lock_.release();
    return Status::kFailed;
  }
  off_t end = ::lseek(descriptor_, 0, SEEK_END);
  if (end < 0) {
    *error = std::strerror(errno);
    close();
    return Status::kFailed;
  }
  size_ = end;
  return Status::kOk;
}

bool MboxAppender::readAt(int64_t offset, std::size_t length, std::string* bytes,
                          std::string* error) {
  bytes->assign(length, '\0');
  std::size_t got = 0;
  while (got < length) {
    ssize_t n = ::pread(descriptor_, bytes->data() + got, length - got, offset + static_cast<int64_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes->resize(got);
  return true;
}

bool MboxAppender::refreshSize(std::string* error) {
  off_t end = ::lseek(descriptor_, 0, SEEK_END);
  if (end < 0) {
    *error = std::strerror(errno);
    return false;
  }
  size_ = end;
  return true;
}

bool MboxAppender::truncate(int64_t length, std::string* error) {
  if (::ftruncate(descriptor_, length) != 0 || ::fsync(descriptor_) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  size_ = length;
  return true;
}

bool MboxAppender::append(std::string_view bytes, std::string* error) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(descriptor_, bytes.data() + done, bytes.size() - done, size_);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = std::strerror(n < 0 ? errno : ENOSPC);
      return false;
    }
    done += static_cast<std::size_t>(n);
    size_ += n;
  }
  return true;
}

bool MboxAppender::appendFrom(const std::string& path, int64_t offset, int64_t length,
                              std::string* error) {
  int source = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  constexpr std::size_t kChunk = 1024 * 1024;
  bool ok = true;
  // In the kernel where it can: no copy through our memory.
  while (length > 0) {
    loff_t from = offset;
    loff_t to = size_;
    ssize_t n = ::copy_file_range(source, &from, descriptor_, &to,
                                  static_cast<std::size_t>(std::min<int64_t>(length, 64 * kChunk)), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    ::sync_file_range(descriptor_, size_, n, SYNC_FILE_RANGE_WRITE);
    offset += n;
    length -= n;
    size_ += n;
  }
  std::unique_ptr<char[]> buffer(new char[kChunk]);
  while (ok && length > 0) {
    std::size_t want = static_cast<std::size_t>(std::min<int64_t>(length, kChunk));
    ssize_t n = ::pread(source, buffer.get(), want, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = path + ": " + (n < 0 ? std::strerror(errno) : "ends early");
      ok = false;
      break;
    }
    ok = append(std::string_view(buffer.get(), static_cast<std::size_t>(n)), error);
    offset += n;
    length -= n;
  }
  ::close(source);
  return ok;
}

bool MboxAppender::commit(std::string* error) {
  if (::fdatasync(descriptor_) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  return true;
}

void MboxAppender::close() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  lock_.release();
}

}  // namespace tavik
