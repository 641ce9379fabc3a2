#include "link/nntp_client.h"

#include <cstdlib>
#include <string_view>
#include <vector>

#include "common/decimal_number.h"
#include "common/visible_text.h"
#include "link/tls_stream.h"

namespace tavik {
namespace {

// The words of a status line after its code, at blanks.
std::vector<std::string_view> replyWords(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = line.size() < 3 ? line.size() : 3;
  while (at < line.size()) {
    while (at < line.size() && line[at] == ' ') ++at;
    std::size_t end = line.find(' ', at);
    if (end == std::string_view::npos) end = line.size();
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

std::optional<long> articleNumber(std::string_view word) {
  std::optional<uint64_t> value = parseDecimal(word, kMaxArticleNumber);
  if (!value) return std::nullopt;
  return static_cast<long>(*value);
}

}  // namespace

std::string printable(const std::string& line) {
  return visibleText(std::string_view(line).substr(0, 200));
}

std::optional<long> articleNumberOf(const NntpReply& reply) {
  std::vector<std::string_view> words = replyWords(reply.line);
  if (words.empty()) return std::nullopt;
  return articleNumber(words[0]);
}

bool parseGroupReply(const std::string& line, GroupInfo* info) {
  std::vector<std::string_view> words = replyWords(line);
  if (words.size() < 3) return false;
  std::optional<long> count = articleNumber(words[0]);
  std::optional<long> low = articleNumber(words[1]);
  std::optional<long> high = articleNumber(words[2]);
  if (!count || !low || !high) return false;
  info->count = *count;
  info->low = *low;
  info->high = *high;
  return true;
}

NntpClient::~NntpClient() {
  reader_.reset();
  tls_.reset();
  paced_.reset();
  socket_.reset();
}

bool NntpClient::fail(const std::string& why) {
  // The first reason is kept, since later failures tend to follow from it.
  if (error_.empty()) error_ = why;
  return false;
}

bool NntpClient::failRead(LineReader::Status status) {
  if (tooSlow()) return fail("Server " + host_ + " too slow - given up");
  switch (status) {
    case LineReader::Status::kClosed:
      return fail("the server closed the connection");
    case LineReader::Status::kTooLong:
      return fail("the server sent an over-long line");
    default:
      return fail("reading from the server failed: " + reader_->errorText());
  }
}

bool NntpClient::failTls(const std::string& why) {
  if (tooSlow()) return fail("Server " + host_ + " too slow - given up");
  return fail("TLS with " + host_ + " failed: " + why);
}

bool NntpClient::sendRaw(const std::string& bytes) {
  if (!reader_) return fail("not connected");
  ByteStream* stream = tls_ ? tls_.get() : static_cast<ByteStream*>(paced_.get());
  if (!stream->writeAll(bytes.data(), bytes.size())) {
    if (tooSlow()) return fail("Server " + host_ + " too slow - given up");
    return fail("writing to the server failed: " + stream->errorText());
  }
  return true;
}

bool NntpClient::sendLine(const std::string& line) { return sendRaw(line + "\r\n"); }

bool NntpClient::readReply(NntpReply* reply) {
  if (!reader_) return fail("not connected");
  LineReader::Status status = reader_->readLine(&reply->line, kMaxStatusLine);
  if (status != LineReader::Status::kLine) return failRead(status);
  const std::string& line = reply->line;
  // Accepts three digits, the first from 1 to 5, followed by a space or nothing: "200" and "200
  // ready" pass, "2000 ready" does not.
  if (line.size() < 3 || line[0] < '1' || line[0] > '5' || line[1] < '0' || line[1] > '9' ||
      line[2] < '0' || line[2] > '9' || (line.size() > 3 && line[3] != ' ')) {
    return fail("the server sent a malformed reply: " + printable(line));
  }
  reply->code = std::atoi(line.substr(0, 3).c_str());
  return true;
}

TextEnd NntpClient::readText(std::string* text, std::size_t maxBytes) {
  text->clear();
  if (!reader_) {
    fail("not connected");
    return TextEnd::kBroken;
  }
  pace_.beginItem(reader_->buffered(), monotonicMilliseconds());
  TextEnd end = readTextLines(text, maxBytes);
  pace_.endItem();
  if (end != TextEnd::kWhole) text->clear();
  return end;
}

TextEnd NntpClient::overSize(std::size_t maxBytes) {
  fail("the server sent an article of more than " + std::to_string(maxBytes) +
       " bytes - connection given up");
  return TextEnd::kOverSize;
}

TextEnd NntpClient::readTextLines(std::string* text, std::size_t maxBytes) {
  // size: the bytes of the text as stored, so far; they bound the reading
  // even when nothing is kept.
  std::size_t size = 0;
  bool longLine = false;
  std::string line;
  for (;;) {
    LineReader::Status status = reader_->readLine(&line, kMaxTextLine);
    if (status == LineReader::Status::kTooLong) {
      longLine = true;
      text->clear();
      size += line.size();
      if (size > maxBytes) return overSize(maxBytes);
      std::size_t dropped = 0;
      status = reader_->skipLine(maxBytes - size, &dropped);
      size += dropped;
      if (status == LineReader::Status::kTooLong) return overSize(maxBytes);
      if (status != LineReader::Status::kLine) {
        failRead(status);
        return TextEnd::kBroken;
      }
      if (++size > maxBytes) return overSize(maxBytes);
      continue;
    }
    if (status != LineReader::Status::kLine) {
      failRead(status);
      return TextEnd::kBroken;
    }
    if (line == ".") return longLine ? TextEnd::kLongLine : TextEnd::kWhole;
    std::size_t skip = (!line.empty() && line[0] == '.') ? 1 : 0;
    size += line.size() - skip + 1;
    if (size > maxBytes) return overSize(maxBytes);
    if (longLine) continue;
    text->append(line, skip, std::string::npos);
    text->push_back('\n');
  }
}

bool NntpClient::authenticate(const Credentials& credentials) {
  NntpReply reply;
  if (!command("AUTHINFO USER " + credentials.login, &reply)) return false;
  // 381 asks for the password; a server content with the name alone answers 281 at once, and no
  // password is sent.
  if (reply.code == 381) {
    if (!command("AUTHINFO PASS " + credentials.password, &reply)) return false;
  }
  if (reply.code != 281) return fail("the server refused the login: " + printable(reply.line));
  return true;
}

bool NntpClient::open(const NntpConfig& config) {
  error_.clear();
  host_ = config.host;
  std::string why;
  pace_ = ReadPace(config.pace);
  socket_ = TcpSocket::connect(config.host, config.port, config.pace.idleMilliseconds, &why);
  if (!socket_) {
    return fail("cannot reach " + config.host + " port " + std::to_string(config.port) + ": " +
                why);
  }
  paced_ = std::make_unique<PacedStream>(*socket_, pace_);
  if (config.tls == TlsMode::kNntps) {
    tls_ = startTls(*paced_, config.host, config.caFile, &why);
    if (!tls_) return failTls(why);
  }
  reader_ =
      std::make_unique<LineReader>(tls_ ? tls_.get() : static_cast<ByteStream*>(paced_.get()));
  NntpReply reply;
  if (!readReply(&reply)) return false;
  if (reply.code != 200 && reply.code != 201) {
    return fail("the server does not serve readers: " + printable(reply.line));
  }
  if (!command("MODE READER", &reply)) return false;
  if (config.tls == TlsMode::kStartTls) {
    if (!command("STARTTLS", &reply)) return false;
    if (reply.code != 382) {
      return fail("the server does not offer STARTTLS: " + printable(reply.line));
    }
    tls_ = startTls(*paced_, config.host, config.caFile, &why);
    if (!tls_) return failTls(why);
    reader_->setStream(tls_.get());
  }
  if (config.credentials) return authenticate(*config.credentials);
  return true;
}

void NntpClient::close() {
  if (reader_ && error_.empty()) {
    NntpReply reply;
    command("QUIT", &reply);
  }
  reader_.reset();
  tls_.reset();
  paced_.reset();
  socket_.reset();
}

bool NntpClient::selectGroup(const std::string& name, GroupInfo* info, GroupAnswer* answer,
                             NntpReply* reply) {
  if (!command("GROUP " + name, reply)) return false;
  if (reply->code == 411) {
    *answer = GroupAnswer::kNotCarried;
    return true;
  }
  if (reply->code == 480) return fail("the server wants a login: " + printable(reply->line));
  if (reply->code != 211) return fail("unexpected reply to GROUP: " + printable(reply->line));
  *answer = parseGroupReply(reply->line, info) ? GroupAnswer::kSelected : GroupAnswer::kBadNumbers;
  return true;
}

std::string dotStuffed(const std::string& message) {
  std::string out;
  out.reserve(message.size() + message.size() / 32 + 8);
  bool lineStart = true;
  for (std::size_t i = 0; i < message.size(); ++i) {
    char c = message[i];
    // The CR of a CR LF pair is dropped and the LF branch writes both, so either line end gives
    // one CR LF. "a\n.b" becomes "a", "..b" and the closing ".".
    if (c == '\r' && i + 1 < message.size() && message[i + 1] == '\n') continue;
    if (lineStart && c == '.') out.push_back('.');
    if (c == '\n') {
      out += "\r\n";
      lineStart = true;
      continue;
    }
    out.push_back(c);
    lineStart = false;
  }
  // The closing dot must stand on a line of its own, so an unfinished last line is ended first.
  if (!lineStart) out += "\r\n";
  out += ".\r\n";
  return out;
}

bool NntpClient::post(const std::string& message, bool* accepted, NntpReply* reply) {
  *accepted = false;
  if (!command("POST", reply)) return false;
  // A refusal leaves the connection usable: the result is true with *accepted false, and the
  // caller judges by reply->code. The message may be sent only after 340.
  if (reply->code != 340) return true;
  if (!sendRaw(dotStuffed(message)) || !readReply(reply)) return false;
  *accepted = reply->code == 240;
  return true;
}

}  // namespace tavik
