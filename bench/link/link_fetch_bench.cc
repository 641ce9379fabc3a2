// tavlink fetch from a private INN on loopback, side by side with a minimal
// pipelined NNTP client (one connection; per group GROUP and all its ARTICLE
// requests written at once, the answers into one file synced once at the
// end, each segment acknowledged at once), on tmpfs and on the disk:
//   link_fetch_bench [articles] [rounds] [new-articles]
// Two fetches are timed: all articles of four groups into an empty news
// base, and the new articles fed after an earlier fetch took everything
// before them (each round from the same marks). Prints both medians, their
// spread and the ratio (aim: 1.3).

#include <fcntl.h>
#include <malloc.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/link/fetch_bench_support.h"
#include "tests/support/batch_generator.h"
#include "tests/support/inn_server.h"
#include "tests/support/news_base.h"

using namespace tavik::testing;

namespace {

constexpr double kAim = 1.3;

// The answers of a server, written to a file as they come and cut into
// lines only as far as it takes to count them: a status line, and for a
// 220 the text up to its "." line.
class AnswerStream {
 public:
  AnswerStream(int socket, int out) : socket_(socket), out_(out), buffer_(1 << 20) {}

  // Sends requests while it reads, until answers answers have come in
  // since the start; false when the server is gone.
  bool pump(const std::string& requests, long answers) {
    std::size_t sent = 0;
    while (answers_ < answers) {
      pollfd poll_fd = {socket_, static_cast<short>(POLLIN | (sent < requests.size() ? POLLOUT : 0)), 0};
      if (poll(&poll_fd, 1, 120000) <= 0) return false;
      if (poll_fd.revents & POLLOUT) {
        ssize_t n = send(socket_, requests.data() + sent, requests.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN) return false;
        if (n > 0) sent += static_cast<std::size_t>(n);
      }
      if (poll_fd.revents & (POLLIN | POLLHUP | POLLERR)) {
        ssize_t n = read(socket_, buffer_.data(), buffer_.size());
        if (n <= 0) return false;
        // nnrpd writes a status line and its text apart and without
        // TCP_NODELAY: the text waits for our ACK, which would otherwise
        // come 40 ms late whenever no request is left to carry it.
        int on = 1;
        setsockopt(socket_, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
        if (write(out_, buffer_.data(), static_cast<std::size_t>(n)) != n) return false;
        scan(buffer_.data(), static_cast<std::size_t>(n));
      }
    }
    return sent == requests.size();
  }
  long answers() const { return answers_; }
  long articles() const { return articles_; }
  // The status line of the last answer.
  const std::string& status() const { return status_; }

 private:
  void scan(const char* bytes, std::size_t size) {
    std::size_t at = 0;
    while (at < size) {
      const char* newline = static_cast<const char*>(std::memchr(bytes + at, '\n', size - at));
      std::size_t end = newline ? static_cast<std::size_t>(newline - bytes) : size;
      std::size_t keep = inText_ ? 3 : 512;
      if (head_.size() < keep) head_.append(bytes + at, std::min(end - at, keep - head_.size()));
      length_ += end - at;
      if (!newline) return;
      line();
      head_.clear();
      length_ = 0;
      at = end + 1;
    }
  }
  void line() {
    if (inText_) {
      if ((length_ == 2 && head_ == ".\r") || (length_ == 1 && head_ == ".")) {
        inText_ = false;
        ++answers_;
      }
      return;
    }
    status_ = head_;
    if (head_.compare(0, 4, "220 ") == 0) {
      inText_ = true;
      ++articles_;
    } else {
      ++answers_;
    }
  }

  int socket_;
  int out_;
  std::vector<char> buffer_;
  std::string head_;
  std::size_t length_ = 0;
  bool inText_ = false;
  long answers_ = 0;
  long articles_ = 0;
  std::string status_;
};

struct Range {
  long first = 0;
  long last = -1;
};
using Ranges = std::map<std::string, Range>;

// Each group's low and high number as the server says them now.
bool askRanges(int port, const std::vector<std::string>& groups, Ranges* ranges) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = loopbackAddress(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
  int out = open("/dev/null", O_WRONLY);
  AnswerStream stream(fd, out);
  bool ok = stream.pump("MODE READER\r\n", 2);
  for (const std::string& group : groups) {
    long count = 0;
    Range range;
    ok = ok && stream.pump("GROUP " + group + "\r\n", stream.answers() + 1) &&
         std::sscanf(stream.status().c_str(), "211 %ld %ld %ld", &count, &range.first, &range.last) == 3;
    (*ranges)[group] = range;
  }
  ok = ok && stream.pump("QUIT\r\n", stream.answers() + 1);
  close(out);
  close(fd);
  return ok;
}

// The minimal client: for each group GROUP and its ARTICLE requests written
// at once, the answers into path, synced once at the end. *articles
// receives the articles fetched.
bool minimalFetch(int port, const Ranges& ranges, const std::string& path, long* articles) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = loopbackAddress(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
  int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  AnswerStream stream(fd, out);
  bool ok = stream.pump("MODE READER\r\n", 2);
  for (const auto& [group, range] : ranges) {
    std::string requests = "GROUP " + group + "\r\n";
    for (long n = range.first; n <= range.last; ++n) requests += "ARTICLE " + std::to_string(n) + "\r\n";
    ok = ok && stream.pump(requests, stream.answers() + 1 + (range.last - range.first + 1));
  }
  ok = ok && stream.pump("QUIT\r\n", stream.answers() + 1);
  ok = fsync(out) == 0 && ok;
  close(out);
  close(fd);
  *articles = stream.articles();
  return ok;
}

// The articles in the batches tavlink left in dir, by their counts.
long batchedArticles(const std::string& dir) {
  long articles = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::FILE* batch = std::fopen(entry.path().c_str(), "rb");
    if (!batch) continue;
    char line[64];
    unsigned long count = 0;
    while (std::fgets(line, sizeof line, batch) && std::sscanf(line, "#! rnews %lu", &count) == 1 &&
           std::fseek(batch, static_cast<long>(count), SEEK_CUR) == 0) {
      ++articles;
    }
    std::fclose(batch);
  }
  return articles;
}

void removeBatches(const std::string& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) std::filesystem::remove(entry.path());
}

struct Fetch {
  std::string what;
  long articles;
  // The marks tavlink starts from, and the same numbers for the client.
  std::string marks;
  Ranges ranges;
};

// rounds of both fetches side by side in place, the order changing from
// round to round; false when either failed or missed articles. *marksAfter
// receives tavlink's marks after the fetch.
bool compare(const Fetch& fetch, const Place& place, int rounds, int port, const std::vector<Group>& groups,
             const std::string& ini, std::string* marksAfter) {
  Figures ours;
  Figures minimal;
  {
    // Once untimed, so that both find INN's spool in the page cache.
    TempDir warm;
    long got = 0;
    minimalFetch(port, fetch.ranges, warm.file("minimal"), &got);
  }
  for (int round = 0; round < rounds; ++round) {
    NewsBase base(groups, true, ini);
    if (!fetch.marks.empty()) writeFile(base.baseDir() + "tavlink.marks", fetch.marks);
    std::string file = base.root() + "minimal";
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn + round) % 2 == 0) {
        long got = 0;
        auto start = std::chrono::steady_clock::now();
        bool ok = minimalFetch(port, fetch.ranges, file, &got);
        minimal.add(secondsSince(start));
        std::filesystem::remove(file);
        if (!ok || got != fetch.articles) {
          std::fprintf(stderr, "the minimal client failed (%ld of %ld articles)\n", got, fetch.articles);
          return false;
        }
      } else {
        auto start = std::chrono::steady_clock::now();
        bool ok = runTavlink(base.root(), {"fetch"});
        ours.add(secondsSince(start));
        long got = batchedArticles(base.newsDir());
        if (!ok || got != fetch.articles) {
          std::fprintf(stderr, "tavlink fetch failed (%ld of %ld articles)\n", got, fetch.articles);
          return false;
        }
        *marksAfter = readFile(base.baseDir() + "tavlink.marks");
        removeBatches(base.newsDir());
      }
    }
  }
  std::printf("%-5s %-9s %-18s minimal client %.3f s (%.3f-%.3f), tavlink %.3f s (%.3f-%.3f): %.2f times (aim %.1f)\n",
              place.name.c_str(), place.dir.c_str(), fetch.what.c_str(), minimal.median(), minimal.min(),
              minimal.max(), ours.median(), ours.min(), ours.max(), ours.median() / minimal.median(), kAim);
  return true;
}

// Feeds INN count generated articles, then gives their memory back: tavlink
// is forked from here, and a fork copies the page tables of all this
// process holds (80 MB of them cost tavlink 3 ms a run).
bool feed(InnServer& inn, int count, uint32_t seed, const std::string& prefix,
          const std::vector<std::string>& groups) {
  ArticleOptions articles;
  articles.count = count;
  articles.groups = groups;
  articles.crossPostRate = 0;
  articles.unknownGroupRate = 0;
  articles.minBody = 500;
  articles.maxBody = 4000;
  articles.seed = seed;
  articles.idPrefix = prefix;
  bool ok;
  {
    std::vector<std::string> texts;
    for (const GeneratedArticle& article : generateArticles(articles)) texts.push_back(article.text);
    ok = inn.feed(texts);
  }
  malloc_trim(0);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? std::atoi(argv[1]) : 20000;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  int newCount = argc > 3 ? std::atoi(argv[3]) : 1000;
  if (std::string why = InnServer::unavailableReason(); !why.empty()) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  InnOptions options;
  options.groups = {"bench.a", "bench.b", "bench.c", "bench.d"};
  InnServer inn(options);
  if (!inn.running()) {
    std::fprintf(stderr, "%s\n", inn.error().c_str());
    return 1;
  }
  auto fillStart = std::chrono::steady_clock::now();
  if (!feed(inn, count, 1, "gen", options.groups)) {
    std::fprintf(stderr, "feeding INN failed: %s\n", inn.error().c_str());
    return 1;
  }
  std::printf("INN took %d articles by IHAVE in %.2f s; medians of %d rounds, (min-max)\n", count,
              secondsSince(fillStart), rounds);

  std::string ini = "NntpServer = 127.0.0.1\r\nNntpPort = " + std::to_string(inn.port()) +
                    "\r\nNntpTls = none\r\nNntpAuthFile = /nonexistent/netrc\r\nFetchFirst = " +
                    std::to_string(count) + "\r\n";
  std::vector<Group> groups;
  for (const std::string& name : options.groups) groups.push_back({name, name.substr(6)});
  std::vector<Place> places = benchPlaces();

  Fetch full{"all articles", count, "", {}};
  if (!askRanges(inn.port(), options.groups, &full.ranges)) {
    std::fprintf(stderr, "GROUP failed\n");
    return 1;
  }
  std::string marks;
  for (const Place& place : places) {
    setenv("TMPDIR", place.dir.c_str(), 1);
    if (!compare(full, place, rounds, inn.port(), groups, ini, &marks)) return 1;
  }

  // The new articles: each group from the number after its high before.
  if (newCount <= 0) return 0;
  Fetch update{std::to_string(newCount) + " new articles", newCount, marks, {}};
  unsetenv("TMPDIR");
  if (!feed(inn, newCount, 2, "new", options.groups) ||
      !askRanges(inn.port(), options.groups, &update.ranges)) {
    std::fprintf(stderr, "feeding INN failed: %s\n", inn.error().c_str());
    return 1;
  }
  for (auto& [group, range] : update.ranges) range.first = full.ranges[group].last + 1;
  for (const Place& place : places) {
    setenv("TMPDIR", place.dir.c_str(), 1);
    std::string after;
    if (!compare(update, place, rounds, inn.port(), groups, ini, &after)) return 1;
  }
  return 0;
}
