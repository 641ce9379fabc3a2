#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "link/line_reader.h"
#include "link/paced_stream.h"
#include "link/read_pace.h"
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
  PaceLimits pace;
};

struct NntpReply {
  int code = 0;
  std::string line;  // the whole status line
};

// The protocol's range of article numbers.
constexpr long kMaxArticleNumber = 2147483647;

struct GroupInfo {
  long count = 0;
  long low = 0;
  long high = 0;
};

enum class GroupAnswer {
  kSelected,    // info holds the group's numbers
  kNotCarried,  // 411
  kBadNumbers,  // 211, but a number is missing or out of range
};

// How the text after a reply ended.
enum class TextEnd {
  kWhole,     // the text is complete
  kLongLine,  // complete, but a line was over the limit: nothing kept
  kOverSize,  // over the size limit: reading stopped, the connection is given up
  kBroken,    // the connection failed; error() says why
};

// One reader connection to an NNTP server. Every call returns false when the
// conversation cannot go on; error() then says why in one line.
class NntpClient {
 public:
  // Longest status line a server may send, with room to spare over the
  // 512 bytes the protocol allows.
  static constexpr std::size_t kMaxStatusLine = 2048;
  // Longest line of article text taken; an article with a longer one is
  // read to its end but not kept.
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
  // disk: dot-stuffing undone, lines ending in LF; *text holds it only when
  // the end is kWhole. A text is never held past maxBytes: reading stops
  // there, since a text without end would otherwise be read for ever.
  // While it is read, the slow-item deadline of the pace holds.
  TextEnd readText(std::string* text, std::size_t maxBytes);

  // GROUP. False when the conversation cannot go on; *reply holds the
  // server's answer.
  bool selectGroup(const std::string& name, GroupInfo* info, GroupAnswer* answer, NntpReply* reply);

  // POST of a message kept with LF or CR LF line ends. *accepted tells
  // whether the server took it; *reply holds its last status line.
  bool post(const std::string& message, bool* accepted, NntpReply* reply);

  const std::string& error() const { return error_; }

 private:
  bool fail(const std::string& why);
  bool failRead(LineReader::Status status);
  bool failTls(const std::string& why);
  bool tooSlow() const { return paced_ && paced_->tooSlow(); }
  bool authenticate(const Credentials& credentials);
  TextEnd readTextLines(std::string* text, std::size_t maxBytes);
  TextEnd overSize(std::size_t maxBytes);

  std::unique_ptr<TcpSocket> socket_;
  ReadPace pace_;
  std::unique_ptr<PacedStream> paced_;
  std::unique_ptr<ByteStream> tls_;
  std::unique_ptr<LineReader> reader_;
  std::string host_;
  std::string error_;
};

// A server's line as it may be shown or logged: cut to 200 bytes, with
// control characters, C1 ones included, shown as "\xNN".
std::string printable(const std::string& line);

// The article number of a "220 n <id>" reply, when it is one.
std::optional<long> articleNumberOf(const NntpReply& reply);

// The numbers of a "211 count low high group" reply, each checked.
bool parseGroupReply(const std::string& line, GroupInfo* info);

// The message text in transfer form: CR LF line ends, a "." doubled at the
// start of a line, the closing "." line.
std::string dotStuffed(const std::string& message);

}  // namespace tavik
