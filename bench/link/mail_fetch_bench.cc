// tavlink mail from a private Dovecot on loopback, side by side with a
// minimal pipelined IMAP client that fetches the same messages into one
// file and syncs it once at the end, on tmpfs and on the disk:
//   mail_fetch_bench [messages] [rounds] [big-message-MB]
// Prints both medians and their ratio (goal: at most 1.5), and tavlink's
// peak memory with a message of big-message-MB in the folder (goal: under
// 64 MB).

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/link/fetch_bench_support.h"
#include "tests/support/dovecot_server.h"
#include "tests/support/inn_server.h"
#include "tests/support/news_base.h"
#include "tests/support/run_program.h"

using namespace tavik::testing;

namespace {

std::string message(int n, std::size_t bodyBytes) {
  std::string body;
  while (body.size() < bodyBytes) body += "Line " + std::to_string(body.size()) + " of a benchmark message body.\n";
  return "From: Sender <s" + std::to_string(n) + "@example.org>\nTo: alice@example.net\nSubject: bench " +
         std::to_string(n) + "\nMessage-ID: <b" + std::to_string(n) + "@example.org>\n\n" + body;
}

// The minimal client: everything asked at once, the answers into one file.
bool minimalFetch(int port, const std::string& path) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = loopbackAddress(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
  // All four commands leave before any answer is read, so no round trip is spent between them.
  // EXAMINE opens the folder read-only and BODY.PEEK sets no \Seen flag, so a round leaves the
  // messages as it found them. LOGOUT makes the server close the connection, which ends the read
  // loop below.
  std::string requests = "a LOGIN alice secret\r\nb EXAMINE INBOX\r\nc UID FETCH 1:* BODY.PEEK[]\r\nd LOGOUT\r\n";
  if (!sendAll(fd, requests)) return false;
  int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char> buffer(1 << 20);
  ssize_t n;
  while ((n = read(fd, buffer.data(), buffer.size())) > 0) {
    // The answers are stored raw, protocol lines included; a short write counts as a failure.
    if (write(out, buffer.data(), static_cast<std::size_t>(n)) != n) return false;
  }
  // The sync falls within the caller's timing, so the figure includes getting the data to the
  // disk.
  bool ok = fsync(out) == 0;
  close(out);
  close(fd);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? std::atoi(argv[1]) : 10000;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  int bigMegabytes = argc > 3 ? std::atoi(argv[3]) : 100;
  if (std::string why = DovecotServer::unavailableReason(); !why.empty()) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  DovecotServer server;
  if (!server.running()) {
    std::fprintf(stderr, "%s\n", server.error().c_str());
    return 1;
  }
  std::size_t total = 0;
  // The folder is filled once, before any timing, and serves every place and round.
  for (int i = 1; i <= count; ++i) {
    std::string text = message(i, 5000);
    total += text.size();
    server.deliver("alice", text);
  }
  std::printf("%d messages, %.1f MB in the folder\n", count, total / 1e6);
  for (const Place& place : benchPlaces()) {
    // This has to precede the TempDir and NewsBase below, which are to be made in the place being
    // measured.
    setenv("TMPDIR", place.dir.c_str(), 1);
    Figures ours;
    Figures minimal;
    long peak = 0;
    for (int round = 0; round < rounds; ++round) {
      // A new directory for each round means that the mbox named in the ini never holds mail from
      // an earlier round.
      TempDir dir;
      std::string netrc = dir.file("netrc");
      writeFile(netrc, "machine 127.0.0.1 login alice password secret\n");
      chmod(netrc.c_str(), 0600);
      std::string ini = "MailServer = 127.0.0.1\r\nMailPort = " + std::to_string(server.imapPort()) +
                        "\r\nMailTls = none\r\nMailAuthFile = " + netrc + "\r\nMailbox = " + dir.file("mbox") + "\r\n";
      NewsBase base({}, true, ini);
      // The clock starts only after the directories, netrc and ini are ready, so their cost stays
      // out of both figures.
      auto start = std::chrono::steady_clock::now();
      if (!minimalFetch(server.imapPort(), dir.file("minimal"))) {
        std::fprintf(stderr, "the minimal client failed\n");
        return 1;
      }
      minimal.add(secondsSince(start));
      start = std::chrono::steady_clock::now();
      if (!runTavlink(base.root(), {"mail"}, &peak)) {
        std::fprintf(stderr, "tavlink mail failed\n");
        return 1;
      }
      ours.add(secondsSince(start));
    }
    std::printf("%-5s %-9s minimal client %.3f s (%.3f-%.3f), tavlink mail %.3f s (%.3f-%.3f), medians of %d: "
                "%.2f times (goal <= 1.5); peak %ld KB\n",
                place.name.c_str(), place.dir.c_str(), minimal.median(), minimal.min(), minimal.max(),
                ours.median(), ours.min(), ours.max(), rounds, ours.median() / minimal.median(), peak);
  }
  // A size of 0 skips this part, as does an argument that atoi reads as 0. The message gets a
  // server of its own, apart from the many small ones.
  if (bigMegabytes > 0) {
    DovecotServer big;
    // The cast comes before the multiplication: 2048 MB is 2147483648 bytes, one more than a
    // 32-bit int holds.
    big.deliver("alice", message(0, static_cast<std::size_t>(bigMegabytes) * 1024 * 1024));
    TempDir dir;
    std::string netrc = dir.file("netrc");
    writeFile(netrc, "machine 127.0.0.1 login alice password secret\n");
    chmod(netrc.c_str(), 0600);
    std::string ini = "MailServer = 127.0.0.1\r\nMailPort = " + std::to_string(big.imapPort()) +
                      "\r\nMailTls = none\r\nMailAuthFile = " + netrc + "\r\nMailbox = " + dir.file("mbox") + "\r\n";
    NewsBase base({}, true, ini);
    long peak = 0;
    auto start = std::chrono::steady_clock::now();
    bool ok = runTavlink(base.root(), {"mail"}, &peak);
    // The peak is in KB, so the goal of 64 MB reads 64 * 1024 = 65536.
    std::printf("a %d MB message: %s in %.2f s, peak %ld KB (goal < 65536)\n", bigMegabytes, ok ? "fetched" : "FAILED",
                secondsSince(start), peak);
  }
  return 0;
}
