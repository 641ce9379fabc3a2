#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "link/line_reader.h"
#include "platform/tcp_socket.h"

namespace tavik {

enum class TlsMode { kStartTls, kNntps, kNone };

struct Credentials {
  std::string login;
  std::string password;
};

struct NntpConfig {
  std::string host;
  int port = 119;
  TlsMode tls = TlsMode::kStartTls;
  std::string caFile;  // empty: the system's trust store
  std::optional<Credentials> credentials;
  int timeoutSeconds = 120;
};

struct NntpReply {
  int code = 0;
  std::string line;  // the whole status line
};

struct GroupInfo {
  long count = 0;
  long low = 0;
  long high = 0;
};

// One reader connection to an NNTP server. Every call returns false when the
// conversation cannot go on; error() then says why in one line.
class NntpClient {
 public:
  // Longest status line a server may send, with room to spare over the
  // 512 bytes the protocol allows.
  static constexpr std::size_t kMaxStatusLine = 2048;
  // Longest line of article text taken; a longer one breaks off the transfer.
  static constexpr std::size_t kMaxTextLine = 1024 * 1024;

  NntpClient() = default;
  ~NntpClient();

  // Connects, reads the greeting, asks for reader mode, starts TLS unless
  // told not to, and logs in when credentials are given.
  bool open(const NntpConfig& config);
  // Says goodbye; the connection is closed either way.
  void close();

  bool sendLine(const std::string& line);
  bool sendRaw(const std::string& bytes);
  bool readReply(NntpReply* reply);
  bool command(const std::string& line, NntpReply* reply) {
    return sendLine(line) && readReply(reply);
  }

  // The text block after a reply, up to its "." line, in the form stored on
  // disk: dot-stuffing undone, lines ending in LF. A text longer than
  // maxBytes is read to its end but not kept (*tooBig is set).
  bool readText(std::string* text, std::size_t maxBytes, bool* tooBig);

  // GROUP; *exists is false for a group the server does not carry.
  bool selectGroup(const std::string& name, GroupInfo* info, bool* exists);

  // POST of a message kept with LF or CR LF line ends. *accepted tells
  // whether the server took it; *reply holds its last status line.
  bool post(const std::string& message, bool* accepted, NntpReply* reply);

  const std::string& error() const { return error_; }

 private:
  bool fail(const std::string& why);
  bool failRead(LineReader::Status status);
  bool authenticate(const Credentials& credentials);

  std::unique_ptr<TcpSocket> socket_;
  std::unique_ptr<ByteStream> tls_;
  std::unique_ptr<LineReader> reader_;
  std::string host_;
  std::string error_;
};

// A server's line as it may be shown or logged: cut to 200 characters, with
// control characters replaced by "?".
std::string printable(const std::string& line);

// The message text in transfer form: CR LF line ends, a "." doubled at the
// start of a line, the closing "." line.
std::string dotStuffed(const std::string& message);

}  // namespace tavik
