#include "link/imap_client.h"

#include <algorithm>
#include <cctype>

#include "common/decimal_number.h"

namespace tavik {
namespace {

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The literal's length when line ends in "{n}" (or "{n+}"): 1, n set; 0
// when it ends otherwise; -1 for a literal that cannot be.
int literalAtEnd(const std::string& line, int64_t* length) {
  if (line.empty() || line.back() != '}') return 0;
  std::size_t open = line.rfind('{');
  if (open == std::string::npos) return 0;
  std::string_view digits(line.data() + open + 1, line.size() - open - 2);
  if (!digits.empty() && digits.back() == '+') digits.remove_suffix(1);
  const std::optional<uint64_t> value = parseDecimal(digits, ImapClient::kMaxLiteral);
  if (!value) return -1;
  *length = static_cast<int64_t>(*value);
  return 1;
}

std::string base64(std::string_view bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                 static_cast<uint8_t>(bytes[i + 2]);
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  if (i < bytes.size()) {
    uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string messageIdIn(std::string_view header) {
  // "Message-ID: <...>" with its continuation lines.
  std::size_t pos = 0;
  while (pos < header.size()) {
    std::size_t end = header.find('\n', pos);
    if (end == std::string_view::npos) end = header.size();
    std::string_view line = header.substr(pos, end - pos);
    if (line.size() >= 11 && upper(line.substr(0, 11)) == "MESSAGE-ID:") {
      std::string value(line.substr(11));
      for (pos = end + 1; pos < header.size() && (header[pos] == ' ' || header[pos] == '\t');) {
        end = header.find('\n', pos);
        if (end == std::string_view::npos) end = header.size();
        value.append(header.substr(pos, end - pos));
        pos = end + 1;
      }
      std::size_t open = value.find('<');
      std::size_t close = open == std::string::npos ? std::string::npos : value.find('>', open);
      if (close == std::string::npos) return "";
      return value.substr(open, close - open + 1);
    }
    pos = end + 1;
  }
  return "";
}

}  // namespace

std::string uidSet(const std::vector<uint32_t>& uids) {
  std::string set;
  for (std::size_t i = 0; i < uids.size();) {
    std::size_t j = i;
    while (j + 1 < uids.size() && uids[j + 1] == uids[j] + 1) ++j;
    if (!set.empty()) set += ',';
    set += std::to_string(uids[i]);
    if (j > i) set += ':' + std::to_string(uids[j]);
    i = j + 1;
  }
  return set;
}

std::vector<std::string> uidSets(const std::vector<uint32_t>& uids, std::size_t maxLength) {
  std::vector<std::string> sets;
  std::string set;
  for (std::size_t i = 0; i < uids.size();) {
    std::size_t j = i;
    while (j + 1 < uids.size() && uids[j + 1] == uids[j] + 1) ++j;
    std::string piece = std::to_string(uids[i]);
    if (j > i) piece += ':' + std::to_string(uids[j]);
    if (!set.empty() && set.size() + 1 + piece.size() > maxLength) {
      sets.push_back(set);
      set.clear();
    }
    set += (set.empty() ? "" : ",") + piece;
    i = j + 1;
  }
  if (!set.empty()) sets.push_back(set);
  return sets;
}

bool ImapClient::has(std::string_view capability) const {
  std::string wanted = upper(capability);
  return std::find(capabilities_.begin(), capabilities_.end(), wanted) != capabilities_.end();
}

bool ImapClient::readCapabilities(const std::string& text) {
  capabilities_.clear();
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t start = text.find_first_not_of(' ', pos);
    if (start == std::string::npos) break;
    std::size_t end = text.find_first_of(" ]", start);
    if (end == std::string::npos) end = text.size();
    capabilities_.push_back(upper(text.substr(start, end - start)));
    if (end < text.size() && text[end] == ']') break;
    pos = end;
  }
  return true;
}

bool ImapClient::readUntilTagged(const std::string& tag, Tagged* reply,
                                 const std::function<bool(std::string&)>& untagged) {
  std::string line;
  for (;;) {
    if (connection_.readLine(&line, kMaxLine) != MailConnection::Status::kOk) return false;
    if (line.compare(0, tag.size() + 1, tag + " ") == 0) {
      std::string rest = line.substr(tag.size() + 1);
      std::size_t space = rest.find(' ');
      reply->status = upper(rest.substr(0, space));
      reply->text = space == std::string::npos ? "" : rest.substr(space + 1);
      if (reply->status != "OK" && reply->status != "NO" && reply->status != "BAD") {
        return connection_.fail("Server " + config_.server + " sent a malformed reply: " + serverText(line));
      }
      return true;
    }
    if (line.compare(0, 2, "* ") != 0) {
      return connection_.fail("Server " + config_.server + " sent a malformed reply: " + serverText(line));
    }
    if (upper(line.substr(2, 4)) == "BYE ") {
      return connection_.fail("Server " + config_.server + " ended the session: " + serverText(line));
    }
    if (upper(line.substr(2, 11)) == "CAPABILITY ") readCapabilities(line.substr(13));
    if (untagged && untagged(line)) {
      // A handler that failed leaves the connection out of step.
      if (!connection_.error().empty()) return false;
      continue;
    }
    // Anything else is passed over, with the literals it carries.
    for (;;) {
      int64_t length = 0;
      int literal = literalAtEnd(line, &length);
      if (literal < 0) {
        return connection_.fail("Server " + config_.server + " sent an impossible literal: " + serverText(line));
      }
      if (literal == 0) break;
      if (!connection_.readCounted(length, [](std::string_view) { return true; })) return false;
      if (connection_.readLine(&line, kMaxLine) != MailConnection::Status::kOk) return false;
    }
  }
}

bool ImapClient::command(const std::string& line, Tagged* reply,
                         const std::function<bool(std::string&)>& untagged) {
  std::string tag = "A" + std::to_string(nextTag_++);
  if (!connection_.send(tag + " " + line + "\r\n")) return false;
  return readUntilTagged(tag, reply, untagged);
}

bool ImapClient::open(const std::optional<Credentials>& credentials) {
  if (!connection_.open()) return false;
  std::string line;
  if (connection_.readLine(&line, kMaxLine) != MailConnection::Status::kOk) return false;
  std::string head = upper(line.substr(0, 10));
  bool preauth = head.rfind("* PREAUTH", 0) == 0;
  if (head.rfind("* OK", 0) != 0 && !preauth) {
    return connection_.fail("Server " + config_.server + " does not serve IMAP: " + serverText(line));
  }
  Tagged reply;
  if (!command("CAPABILITY", &reply)) return false;
  if (reply.status != "OK") {
    return connection_.fail("Server " + config_.server + " refused CAPABILITY: " + serverText(reply.text));
  }
  if (config_.tls == MailTls::kStartTls) {
    if (preauth || !has("STARTTLS")) {
      return connection_.fail("Server " + config_.server + " offers no STARTTLS - not logging in");
    }
    if (!command("STARTTLS", &reply)) return false;
    if (reply.status != "OK") {
      return connection_.fail("Server " + config_.server + " offers no STARTTLS - not logging in");
    }
    if (!connection_.startTls()) return false;
    // What the server said before TLS may have been forged: asked again.
    capabilities_.clear();
    if (!command("CAPABILITY", &reply)) return false;
  }
  if (preauth) return true;
  if (!credentials) {
    return connection_.fail("No login for " + config_.server + " in " + config_.authFile);
  }
  return login(*credentials);
}

bool ImapClient::login(const Credentials& credentials) {
  for (const std::string* text : {&credentials.login, &credentials.password}) {
    if (text->find_first_of("\r\n", 0) != std::string::npos || text->find('\0') != std::string::npos) {
      return connection_.fail("The login for " + config_.server + " holds a line end");
    }
  }
  Tagged reply;
  if (has("AUTH=PLAIN")) {
    std::string token = base64(std::string() + '\0' + credentials.login + '\0' + credentials.password);
    if (has("SASL-IR")) {
      if (!command("AUTHENTICATE PLAIN " + token, &reply)) return false;
    } else {
      std::string tag = "A" + std::to_string(nextTag_++);
      if (!connection_.send(tag + " AUTHENTICATE PLAIN\r\n")) return false;
      std::string line;
      if (connection_.readLine(&line, kMaxLine) != MailConnection::Status::kOk) return false;
      if (line.rfind("+", 0) == 0) {
        if (!connection_.send(token + "\r\n")) return false;
        if (!readUntilTagged(tag, &reply, nullptr)) return false;
      } else if (line.rfind(tag + " ", 0) == 0) {
        reply.status = upper(line.substr(tag.size() + 1, 2));
        reply.text = line;
      } else {
        return connection_.fail("Server " + config_.server + " sent a malformed reply: " + serverText(line));
      }
    }
  } else if (has("LOGINDISABLED")) {
    return connection_.fail("Server " + config_.server + " takes no login in clear - not logging in");
  } else {
    if (!command("LOGIN " + quoted(credentials.login) + " " + quoted(credentials.password), &reply)) {
      return false;
    }
  }
  if (reply.status != "OK") {
    return connection_.fail("Server " + config_.server + " refused the login: " + serverText(reply.text));
  }
  // A server may send new capabilities with the login; ask to be sure.
  if (!command("CAPABILITY", &reply)) return false;
  return true;
}

bool ImapClient::select(const std::string& folder, bool readOnly, uint32_t* uidValidity) {
  if (folder.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
    return connection_.fail("MailFolder " + serverText(folder) + " holds a line end");
  }
  int64_t validity = -1;
  auto untagged = [&](std::string& line) {
    std::string head = upper(line.substr(0, 20));
    if (head.rfind("* OK [UIDVALIDITY ", 0) == 0) {
      std::size_t end = line.find(']', 18);
      if (end != std::string::npos) {
        if (std::optional<uint64_t> value = parseDecimal(std::string_view(line).substr(18, end - 18), 4294967295u)) {
          validity = static_cast<int64_t>(*value);
        }
      }
    }
    return false;
  };
  Tagged reply;
  if (!command(std::string(readOnly ? "EXAMINE " : "SELECT ") + quoted(folder), &reply, untagged)) {
    return false;
  }
  if (reply.status != "OK") {
    return connection_.fail("Server " + config_.server + " has no folder " + serverText(folder) + ": " +
                            serverText(reply.text));
  }
  if (validity <= 0) {
    return connection_.fail("Server " + config_.server + " gave no UIDVALIDITY for " + serverText(folder));
  }
  *uidValidity = static_cast<uint32_t>(validity);
  return true;
}

bool ImapClient::parseFetch(std::string& line, MessageSink* bodies, std::map<uint32_t, std::string>* ids) {
  // "* n FETCH (" then attribute-value pairs, literals continuing the line.
  std::size_t pos = line.find('(');
  if (pos == std::string::npos) return connection_.fail("Server " + config_.server + " sent a malformed FETCH: " + serverText(line));
  ++pos;
  auto bad = [&] { return connection_.fail("Server " + config_.server + " sent a malformed FETCH: " + serverText(line)); };
  int64_t uid = 0;
  int64_t size = -1;
  bool bodySeen = false;
  std::string header;
  bool headerSeen = false;
  // A value; with capture, its bytes (a literal or a quoted string) are
  // given there, up to captureLimit; with stream, to the body sink.
  int depth = 0;
  std::function<bool(std::string*, bool)> value = [&](std::string* capture, bool stream) -> bool {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    if (pos >= line.size()) return bad();
    char c = line[pos];
    if (c == '(') {
      // Lists nest only a few deep in a FETCH; deeper is a hostile server.
      if (++depth > kMaxNesting) return bad();
      ++pos;
      for (;;) {
        while (pos < line.size() && line[pos] == ' ') ++pos;
        if (pos >= line.size()) return bad();
        if (line[pos] == ')') {
          ++pos;
          --depth;
          return true;
        }
        if (!value(nullptr, false)) return false;
      }
    }
    if (c == '"') {
      std::string text;
      for (++pos; pos < line.size() && line[pos] != '"'; ++pos) {
        if (line[pos] == '\\' && pos + 1 < line.size()) ++pos;
        text += line[pos];
      }
      if (pos >= line.size()) return bad();
      ++pos;
      if (stream) {
        connection_.beginTransfer();
        if (!bodies->begin() || !bodies->data(text)) return false;
      }
      if (capture) *capture = text;
      return true;
    }
    if (c == '{') {
      std::size_t close = line.find('}', pos);
      if (close != line.size() - 1) return bad();
      std::string_view digits(line.data() + pos + 1, close - pos - 1);
      if (!digits.empty() && digits.back() == '+') digits.remove_suffix(1);
      const std::optional<uint64_t> literal = parseDecimal(digits, kMaxLiteral);
      if (!literal) {
        return connection_.fail("Server " + config_.server + " sent an impossible literal: " + serverText(line));
      }
      const auto length = static_cast<int64_t>(*literal);
      bool ok;
      if (stream) {
        if (!bodies->begin()) return false;
        connection_.beginTransfer();
        ok = connection_.readCounted(length, [&](std::string_view piece) { return bodies->data(piece); });
        connection_.endTransfer();
      } else {
        ok = connection_.readCounted(length, [&](std::string_view piece) {
          if (capture && capture->size() < kMaxLine) capture->append(piece.substr(0, kMaxLine - capture->size()));
          return true;
        });
      }
      if (!ok) return false;
      if (connection_.readLine(&line, kMaxLine) != MailConnection::Status::kOk) return false;
      pos = 0;
      return true;
    }
    std::size_t end = line.find_first_of(" ()", pos);
    if (end == std::string::npos) end = line.size();
    if (end == pos) return bad();
    if (capture) *capture = line.substr(pos, end - pos);
    pos = end;
    return true;
  };
  for (;;) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    if (pos >= line.size()) return bad();
    if (line[pos] == ')') {
      ++pos;
      break;
    }
    // The attribute's name, with a section in brackets and a partial.
    std::size_t start = pos;
    int brackets = 0;
    while (pos < line.size() && (brackets > 0 || (line[pos] != ' ' && line[pos] != ')'))) {
      if (line[pos] == '[') ++brackets;
      if (line[pos] == ']') --brackets;
      ++pos;
    }
    std::string name = upper(line.substr(start, pos - start));
    if (name == "UID" || name == "RFC822.SIZE") {
      std::string text;
      if (!value(&text, false)) return false;
      const std::optional<uint64_t> number = parseDecimal(text, name == "UID" ? 4294967295u : kMaxLiteral);
      if (!number || (name == "UID" && *number == 0)) {
        return connection_.fail("Server " + config_.server + " sent an impossible " + name + ": " + serverText(text));
      }
      (name == "UID" ? uid : size) = static_cast<int64_t>(*number);
    } else if (name == "BODY[]" && bodies) {
      if (bodySeen) return bad();
      bodySeen = true;
      if (pos < line.size() && line.compare(pos, 4, " NIL") == 0) {
        pos += 4;
        if (!bodies->begin()) return false;
      } else if (!value(nullptr, true)) {
        return false;
      }
    } else if (name.rfind("BODY[HEADER.FIELDS", 0) == 0) {
      headerSeen = true;
      if (!value(&header, false)) return false;
    } else if (!value(nullptr, false)) {
      return false;
    }
  }
  if (pos != line.size()) return bad();
  if (bodySeen) {
    if (uid == 0) return connection_.fail("Server " + config_.server + " sent a message without its UID");
    if (!bodies->end(std::to_string(uid))) return false;
  }
  if (ids && headerSeen && uid > 0) (*ids)[static_cast<uint32_t>(uid)] = messageIdIn(header);
  lastUid_ = static_cast<uint32_t>(uid);
  lastSize_ = size;
  return true;
}

bool ImapClient::listMessages(std::vector<ImapMessage>* messages) {
  messages->clear();
  bool ok = true;
  auto untagged = [&](std::string& line) {
    std::size_t space = line.find(' ', 2);
    if (space == std::string::npos || upper(line.substr(space, 8)) != " FETCH (") return false;
    lastUid_ = 0;
    lastSize_ = -1;
    if (!parseFetch(line, nullptr, nullptr)) {
      ok = false;
      connection_.fail("The list from " + config_.server + " was broken off");
      return true;
    }
    if (lastUid_ > 0) messages->push_back({lastUid_, lastSize_ < 0 ? 0 : lastSize_});
    return true;
  };
  Tagged reply;
  // Sizes are not asked for: a server may have to read every message to
  // give them.
  if (!command("UID FETCH 1:* (UID)", &reply, untagged) || !ok) return false;
  // An empty folder has no message "1:*" could name.
  if (reply.status != "OK" && !messages->empty()) {
    return connection_.fail("Server " + config_.server + " refused the list of messages: " + serverText(reply.text));
  }
  std::sort(messages->begin(), messages->end(),
            [](const ImapMessage& a, const ImapMessage& b) { return a.uid < b.uid; });
  messages->erase(std::unique(messages->begin(), messages->end(),
                              [](const ImapMessage& a, const ImapMessage& b) { return a.uid == b.uid; }),
                  messages->end());
  return true;
}

bool ImapClient::fetchMessageIds(const std::vector<uint32_t>& uids, std::map<uint32_t, std::string>* ids) {
  if (uids.empty()) return true;
  bool ok = true;
  auto untagged = [&](std::string& line) {
    std::size_t space = line.find(' ', 2);
    if (space == std::string::npos || upper(line.substr(space, 8)) != " FETCH (") return false;
    if (!parseFetch(line, nullptr, ids)) {
      ok = false;
      connection_.fail("The fetch from " + config_.server + " was broken off");
    }
    return true;
  };
  for (const std::string& set : uidSets(uids, kMaxSet)) {
    Tagged reply;
    if (!command("UID FETCH " + set + " (UID BODY.PEEK[HEADER.FIELDS (MESSAGE-ID)])", &reply, untagged) || !ok) {
      return false;
    }
    if (reply.status != "OK") {
      return connection_.fail("Server " + config_.server + " refused FETCH: " + serverText(reply.text));
    }
  }
  return true;
}

bool ImapClient::fetchBodies(const std::vector<uint32_t>& uids, MessageSink& sink) {
  if (uids.empty()) return true;
  bool ok = true;
  auto untagged = [&](std::string& line) {
    std::size_t space = line.find(' ', 2);
    if (space == std::string::npos || upper(line.substr(space, 8)) != " FETCH (") return false;
    if (!parseFetch(line, &sink, nullptr)) {
      ok = false;
      connection_.fail("The fetch from " + config_.server + " was broken off");
    }
    return true;
  };
  // One command for a whole set: the server sends message after message
  // without waiting for us.
  for (const std::string& set : uidSets(uids, kMaxSet)) {
    Tagged reply;
    if (!command("UID FETCH " + set + " (UID BODY.PEEK[])", &reply, untagged) || !ok) return false;
    if (reply.status != "OK") {
      return connection_.fail("Server " + config_.server + " refused FETCH: " + serverText(reply.text));
    }
  }
  return true;
}

bool ImapClient::remove(const std::vector<uint32_t>& uids, bool* expunged) {
  *expunged = false;
  if (uids.empty()) return true;
  for (const std::string& set : uidSets(uids, kMaxSet)) {
    Tagged reply;
    if (!command("UID STORE " + set + " +FLAGS.SILENT (\\Deleted)", &reply)) return false;
    if (reply.status != "OK") {
      return connection_.fail("Server " + config_.server + " refused STORE: " + serverText(reply.text));
    }
    if (!has("UIDPLUS")) continue;
    if (!command("UID EXPUNGE " + set, &reply)) return false;
    if (reply.status != "OK") {
      return connection_.fail("Server " + config_.server + " refused EXPUNGE: " + serverText(reply.text));
    }
  }
  *expunged = has("UIDPLUS");
  return true;
}

void ImapClient::logout() {
  Tagged reply;
  std::string tag = "A" + std::to_string(nextTag_++);
  if (connection_.send(tag + " LOGOUT\r\n")) {
    // The BYE it answers with ends the talk; nothing more is needed.
    std::string line;
    for (int i = 0; i < 4; ++i) {
      if (connection_.readLine(&line, kMaxLine) != MailConnection::Status::kOk) break;
      if (line.rfind(tag + " ", 0) == 0) break;
    }
  }
}

}  // namespace tavik
