/*
 * Finds the login for a host in netrc text: the text is cut into tokens, then one pass over them
 * gathers entry after entry and keeps the first that matches. readNetrc checks the file before it
 * parses. A missing file is a good result without credentials, while one with open permissions or
 * one that cannot be opened is a failure with an error text.
 */
#include "link/netrc.h"

#include <cerrno>
#include <memory>
#include <vector>

#include "platform/file.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"

namespace tavik {
namespace {

constexpr std::size_t kMaxNetrcSize = 256 * 1024;

bool sameHost(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Setting bit 0x20 folds the case of ASCII letters: 'A' (0x41) and 'a' (0x61) both give 0x61.
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  }
  return true;
}

}  // namespace

std::optional<Credentials> parseNetrc(const std::string& text, const std::string& host) {
  // Tokens, with macdef bodies (up to an empty line) left out.
  std::vector<std::string> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n') {
      ++i;
      continue;
    }
    std::string token;
    if (text[i] == '"') {
      // Inside quotes, blanks belong to the token and a backslash takes the next character as it
      // is, so "a\"b" yields a"b.
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        token += text[i];
      }
      ++i;
    } else {
      while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' &&
             text[i] != '\n') {
        token += text[i++];
      }
    }
    if (token == "macdef") {
      std::size_t end = text.find("\n\n", i);
      i = end == std::string::npos ? text.size() : end + 2;
      continue;
    }
    tokens.push_back(token);
  }
  std::optional<Credentials> chosen;
  bool inEntry = false;
  bool entryMatches = false;
  Credentials current;
  // An entry has no end mark of its own; it is closed by the next "machine" or "default", or by
  // the end of the tokens. The first match wins, so a "default" placed early hides the machines
  // after it.
  auto finish = [&] {
    if (inEntry && entryMatches && !chosen) chosen = current;
  };
  for (std::size_t t = 0; t < tokens.size(); ++t) {
    const std::string& token = tokens[t];
    bool hasValue = t + 1 < tokens.size();
    if (token == "machine" || token == "default") {
      finish();
      if (chosen) break;
      inEntry = true;
      current = Credentials{};
      entryMatches = token == "default" || (hasValue && sameHost(tokens[t + 1], host));
      if (token == "machine") ++t;
    } else if ((token == "login" || token == "password" || token == "account") && hasValue) {
      if (token == "login") current.login = tokens[t + 1];
      if (token == "password") current.password = tokens[t + 1];
      // The value is stepped over so that a password such as "machine" is not taken for a keyword.
      // An account value is skipped the same way but not kept.
      ++t;
    }
  }
  finish();
  return chosen;
}

NetrcResult readNetrc(const std::string& path, const std::string& host) {
  NetrcResult result;
  unsigned mode = 0;
  int error = 0;
  if (!filePermissions(path, &mode, &error)) {
    // No file: no credentials, the server may not want any.
    if (error == ENOENT) return result;
    result.ok = false;
    result.error = "cannot read " + path + ": " + errorText(error);
    return result;
  }
  // Any permission bit for group or others refuses the file: 0640 & 077 is 040, while 0600 gives
  // 0.
  if ((mode & 077) != 0) {
    result.ok = false;
    result.error = path + " may be read or changed by others; refused (chmod 600 it)";
    return result;
  }
  std::unique_ptr<File> file = File::open(path, "rb", &error);
  if (!file) {
    result.ok = false;
    result.error = "cannot read " + path + ": " + errorText(error);
    return result;
  }
  std::string text(kMaxNetrcSize, '\0');
  // Cut down to the bytes actually read, so no padding nulls reach the parser.
  text.resize(file->read(text.data(), text.size()));
  result.credentials = parseNetrc(text, host);
  return result;
}

}  // namespace tavik
