/*
 * Talks POP3 to a mail server over a MailConnection. open() reads the greeting and the
 * capabilities, switches to TLS where the configuration asks for it, and logs in; the other public
 * calls need that session. Replies carry no mark of their command, so they must be read in the
 * order the commands went out, which retrieve() relies on when it sends several ahead. The error
 * text in connection_ is what tells a broken conversation from a mere refusal.
 */
#include "link/pop3_client.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "common/decimal_number.h"

namespace tavik {
namespace {

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// "n rest" with n from 1 to max.
bool splitNumbered(const std::string& line, long* number, std::string* rest) {
  std::size_t space = line.find(' ');
  // Without a space, substr(0, npos) would take the whole line as the number, hence the test
  // first. "3 abc" gives 3 and "abc".
  const std::optional<uint64_t> value =
      space == std::string::npos ? std::nullopt : parseDecimal(std::string_view(line).substr(0, space), 2147483647);
  if (!value || *value == 0) return false;
  *number = static_cast<long>(*value);
  *rest = line.substr(space + 1);
  return true;
}

}  // namespace

// The stored names are upper case and cut at the first space, so the argument may be in either
// case but must be the bare name, without parameters.
bool Pop3Client::has(const std::string& capability) const {
  return std::find(capabilities_.begin(), capabilities_.end(), upper(capability)) != capabilities_.end();
}

// False stands for a refusal as well as for a failed conversation. Callers tell them apart by
// connection_.error(), which a -ERR reply leaves empty.
bool Pop3Client::status(std::string* text) {
  std::string line;
  if (connection_.readLine(&line, kMaxLine) != MailConnection::Status::kOk) return false;
  if (line.rfind("+OK", 0) == 0) {
    *text = line.size() > 4 ? line.substr(4) : "";
    return true;
  }
  if (line.rfind("-ERR", 0) == 0) {
    *text = line.size() > 5 ? line.substr(5) : "";
    return false;
  }
  connection_.fail("Server " + config_.server + " sent a malformed reply: " + serverText(line));
  *text = "";
  return false;
}

// The return value says whether the conversation can go on, *positive whether the server agreed: a
// -ERR reply gives true with *positive false. Earlier errors count too, so none may be pending.
bool Pop3Client::command(const std::string& line, std::string* text, bool* positive) {
  if (!connection_.send(line + "\r\n")) return false;
  *positive = status(text);
  return connection_.error().empty();
}

bool Pop3Client::readList(std::vector<std::string>* lines) {
  lines->clear();
  std::string line;
  for (;;) {
    if (connection_.readLine(&line, kMaxLine) != MailConnection::Status::kOk) return false;
    if (line == ".") return true;
    // Undoes dot-stuffing. This has to follow the test for the end: a line sent as ".." is the
    // text ".", not the end of the list.
    if (!line.empty() && line[0] == '.') line.erase(0, 1);
    lines->push_back(line);
  }
}

bool Pop3Client::open(const std::optional<Credentials>& credentials) {
  if (!connection_.open()) return false;
  std::string text;
  if (!status(&text)) {
    return connection_.fail("Server " + config_.server + " does not serve POP3: " + serverText(text));
  }
  auto readCapabilities = [&] {
    capabilities_.clear();
    bool positive = false;
    if (!command("CAPA", &text, &positive)) return false;
    std::vector<std::string> lines;
    // A server that refuses CAPA is not an error: the list stays empty, so has() is false for
    // every capability.
    if (positive && !readList(&lines)) return false;
    for (const std::string& line : lines) capabilities_.push_back(upper(line.substr(0, line.find(' '))));
    return true;
  };
  if (!readCapabilities()) return false;
  if (config_.tls == MailTls::kStartTls) {
    if (!has("STLS")) return connection_.fail("Server " + config_.server + " offers no STARTTLS - not logging in");
    bool positive = false;
    if (!command("STLS", &text, &positive)) return false;
    if (!positive) return connection_.fail("Server " + config_.server + " offers no STARTTLS - not logging in");
    // What the server said before TLS came unprotected and may change afterwards, so the
    // capabilities are read again.
    if (!connection_.startTls() || !readCapabilities()) return false;
  }
  if (!credentials) return connection_.fail("No login for " + config_.server + " in " + config_.authFile);
  // A line end inside the login or password would end the command early and turn the rest into a
  // command of its own.
  for (const std::string* word : {&credentials->login, &credentials->password}) {
    if (word->find_first_of("\r\n") != std::string::npos || word->find('\0') != std::string::npos) {
      return connection_.fail("The login for " + config_.server + " holds a line end");
    }
  }
  bool positive = false;
  if (!command("USER " + credentials->login, &text, &positive)) return false;
  // PASS goes out only after USER was accepted. Either way positive then holds the last answer, so
  // one test below covers both commands.
  if (positive && !command("PASS " + credentials->password, &text, &positive)) return false;
  if (!positive) {
    return connection_.fail("Server " + config_.server + " refused the login: " + serverText(text));
  }
  return true;
}

// UIDL decides which messages exist and LIST only adds their sizes. The map joins the two by
// message number and yields the messages in ascending order, whatever order the server used.
bool Pop3Client::list(std::vector<Pop3Message>* messages) {
  messages->clear();
  std::string text;
  bool positive = false;
  std::vector<std::string> lines;
  if (!command("UIDL", &text, &positive)) return false;
  if (!positive) return connection_.fail("Server " + config_.server + " offers no UIDL: " + serverText(text));
  if (!readList(&lines)) return false;
  std::map<long, Pop3Message> byNumber;
  for (const std::string& line : lines) {
    long number = 0;
    std::string uidl;
    bool printable = true;
    if (splitNumbered(line, &number, &uidl)) {
      for (char c : uidl) printable = printable && c > 0x20 && c < 0x7F;
    }
    // number is still 0 when the line could not be split, since splitNumbered() accepts no zero. A
    // unique id must have 1 to 70 characters from 0x21 to 0x7E.
    if (number == 0 || uidl.empty() || uidl.size() > 70 || !printable) {
      return connection_.fail("Server " + config_.server + " sent a malformed UIDL line: " + serverText(line));
    }
    byNumber[number] = Pop3Message{number, uidl, 0};
  }
  if (!command("LIST", &text, &positive)) return false;
  if (!positive) return connection_.fail("Server " + config_.server + " refused LIST: " + serverText(text));
  if (!readList(&lines)) return false;
  for (const std::string& line : lines) {
    long number = 0;
    std::string rest;
    std::optional<uint64_t> size;
    // Only the word after the number is the size: "2 1200 more" gives message 2 with 1200 bytes.
    if (splitNumbered(line, &number, &rest)) size = parseDecimal(std::string_view(rest).substr(0, rest.find(' ')), 2147483647);
    if (!size) {
      return connection_.fail("Server " + config_.server + " sent a malformed LIST line: " + serverText(line));
    }
    auto found = byNumber.find(number);
    if (found != byNumber.end()) found->second.size = static_cast<int64_t>(*size);
  }
  for (const auto& [number, message] : byNumber) messages->push_back(message);
  return true;
}

bool Pop3Client::retrieve(const std::vector<Pop3Message>& messages, MessageSink& sink) {
  // With PIPELINING the requests go out in windows, so the server's
  // answers follow each other without a round trip.
  const std::size_t window = has("PIPELINING") ? 32 : 1;
  std::size_t sent = 0;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    // All requests sent so far are answered, so the next window goes out. With 70 messages and a
    // window of 32, requests are sent at i = 0, 32 and 64, the last time for 6 messages.
    if (sent == i) {
      std::string requests;
      for (; sent < messages.size() && sent < i + window; ++sent) {
        requests += "RETR " + std::to_string(messages[sent].number) + "\r\n";
      }
      if (!connection_.send(requests)) return false;
    }
    std::string text;
    // A refusal ends the whole call, and the connection gets an error: answers to requests already
    // sent ahead may still be on their way, so no further command could be matched to its reply.
    if (!status(&text)) {
      if (!connection_.error().empty()) return false;
      return connection_.fail("Server " + config_.server + " refused RETR: " + serverText(text));
    }
    if (!sink.begin()) return false;
    connection_.beginTransfer();
    bool ok = connection_.readDotted([&](std::string_view piece) { return sink.data(piece); });
    // Called before the result is looked at, so that a failed transfer is ended as well.
    connection_.endTransfer();
    if (!ok || !sink.end(messages[i].uidl)) return false;
  }
  return true;
}

bool Pop3Client::remove(const std::vector<Pop3Message>& messages) {
  for (const Pop3Message& message : messages) {
    std::string text;
    bool positive = false;
    if (!command("DELE " + std::to_string(message.number), &text, &positive)) return false;
    if (!positive) return connection_.fail("Server " + config_.server + " refused DELE: " + serverText(text));
  }
  return true;
}

bool Pop3Client::quit() {
  std::string text;
  bool positive = false;
  if (!command("QUIT", &text, &positive)) return false;
  if (!positive) return connection_.fail("Server " + config_.server + " refused QUIT: " + serverText(text));
  return true;
}

}  // namespace tavik
