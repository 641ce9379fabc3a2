/*
 * Holds a conversation with a news server over a plain or a TLS stream. Commands go out through
 * sendRaw and answers come back through one buffered LineReader, so each reply has to be read
 * before the next command or the two sides fall out of step. open must succeed before the other
 * calls are of use. The first failure stays in error_ until the next open. Message text changes
 * form on the way: readText removes the dot-stuffing that dotStuffed adds for post.
 */
#include "link/nntp_client.h"

#include <cstdlib>

#include "link/tls_stream.h"

namespace tavik {
std::string printable(const std::string& line) {
  std::string shown;
  for (char c : line.substr(0, 200)) {
    // Where char is signed, bytes from 0x80 up are negative and would be masked as control
    // characters; the cast lets UTF-8 text through.
    unsigned char u = static_cast<unsigned char>(c);
    shown += (u < 0x20 || u == 0x7F) ? '?' : c;
  }
  return shown;
}

NntpClient::~NntpClient() {
  // Users go before what they use: the reader holds a plain pointer to the stream, and the TLS
  // stream was started on the socket.
  reader_.reset();
  tls_.reset();
  socket_.reset();
}

bool NntpClient::fail(const std::string& why) {
  // The first reason is kept, since later failures tend to follow from it.
  if (error_.empty()) error_ = why;
  return false;
}

bool NntpClient::failRead(LineReader::Status status) {
  switch (status) {
    case LineReader::Status::kClosed:
      return fail("the server closed the connection");
    case LineReader::Status::kTooLong:
      return fail("the server sent an over-long line");
    default:
      return fail("reading from the server failed: " + reader_->errorText());
  }
}

bool NntpClient::sendRaw(const std::string& bytes) {
  if (!reader_) return fail("not connected");
  // Once a TLS stream exists everything must go through it; bytes written straight to the socket
  // would break the TLS session.
  ByteStream* stream = tls_ ? tls_.get() : static_cast<ByteStream*>(socket_.get());
  if (!stream->writeAll(bytes.data(), bytes.size())) {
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

bool NntpClient::readText(std::string* text, std::size_t maxBytes, bool* tooBig) {
  text->clear();
  *tooBig = false;
  std::string line;
  for (;;) {
    LineReader::Status status = reader_->readLine(&line, kMaxTextLine);
    if (status != LineReader::Status::kLine) return failRead(status);
    // Tested before the leading dot is removed, so a text line "." that was sent as ".." is stored
    // as "." and does not end the block.
    if (line == ".") return true;
    std::size_t skip = (!line.empty() && line[0] == '.') ? 1 : 0;
    // Reading goes on after the limit is passed, because the rest of the text would otherwise be
    // taken for the next reply.
    if (*tooBig) continue;
    // The 1 is for the LF added below. With maxBytes 10 and 6 bytes held, a line of 3 just fits (6
    // + 3 + 1) and a line of 4 does not.
    if (text->size() + line.size() - skip + 1 > maxBytes) {
      *tooBig = true;
      text->clear();
      continue;
    }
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
  socket_ = TcpSocket::connect(config.host, config.port, config.timeoutSeconds, &why);
  if (!socket_) {
    return fail("cannot reach " + config.host + " port " + std::to_string(config.port) + ": " +
                why);
  }
  // Here TLS comes before the greeting; with kStartTls the greeting and MODE READER are exchanged
  // in the clear and the socket is upgraded afterwards.
  if (config.tls == TlsMode::kNntps) {
    tls_ = startTls(*socket_, config.host, config.caFile, &why);
    if (!tls_) return fail("TLS with " + config.host + " failed: " + why);
  }
  reader_ = std::make_unique<LineReader>(tls_ ? tls_.get()
                                              : static_cast<ByteStream*>(socket_.get()));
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
    tls_ = startTls(*socket_, config.host, config.caFile, &why);
    if (!tls_) return fail("TLS with " + config.host + " failed: " + why);
    // The reader must be switched before the next reply is read, or it would take encrypted bytes
    // from the socket for text.
    reader_->setStream(tls_.get());
  }
  // The login comes last so that, in both TLS modes, name and password travel encrypted.
  if (config.credentials) return authenticate(*config.credentials);
  return true;
}

void NntpClient::close() {
  // After an error the conversation may be out of step, so QUIT is left out. Its reply does not
  // matter, and a failure here does not stop the teardown.
  if (reader_ && error_.empty()) {
    NntpReply reply;
    command("QUIT", &reply);
  }
  reader_.reset();
  tls_.reset();
  socket_.reset();
}

bool NntpClient::selectGroup(const std::string& name, GroupInfo* info, bool* exists) {
  NntpReply reply;
  if (!command("GROUP " + name, &reply)) return false;
  *exists = reply.code == 211;
  // An unknown group is a normal answer: the call succeeds, *exists is false and *info is left as
  // it was.
  if (reply.code == 411) return true;
  if (reply.code == 480) return fail("the server wants a login: " + printable(reply.line));
  if (reply.code != 211 ||
      std::sscanf(reply.line.c_str() + 3, "%ld %ld %ld", &info->count, &info->low, &info->high) !=
          3) {
    return fail("unexpected reply to GROUP: " + printable(reply.line));
  }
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
