/*
 * Pulls new articles from the news server into batches, group by group. run() reads the groups,
 * the marks and the login before it connects, then keeps a window of requests open and takes the
 * replies in the order they were asked for. BatchWriter holds the texts and MarksFile the last
 * number handled. A commit renames the batch first and saves the mark second, so a stop between
 * the two leads to a repeated fetch and not to a lost article.
 */
#include "link/fetcher.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unordered_set>

#include "link/batch_writer.h"
#include "link/marks_file.h"
#include "link/netrc.h"
#include "link/nntp_client.h"
#include "newsbase/active_file.h"
#include "platform/file.h"

namespace tavik {
namespace {

constexpr std::size_t kActiveLineLimit = 511;

}  // namespace

Fetcher::Fetcher(const Settings& settings, const LinkConfig& config, LinkLog& log, bool verbose)
    : settings_(settings), config_(config), log_(log), verbose_(verbose) {}

bool Fetcher::readGroups(std::vector<std::string>* groups) {
  std::string path = settings_.baseDir.path("active");
  int error = 0;
  std::unique_ptr<File> file = File::open(path, "r", &error);
  if (!file) {
    log_.line("cannot open " + path + ": " + errorText(error));
    return false;
  }
  std::string line;
  while (file->readLine(line, kActiveLineLimit)) {
    ActiveLine fields;
    // A line that does not parse is passed over and does not stop the run.
    if (!parseActiveLine(line, &fields) || equalsNoCase(fields.name, "junk")) continue;
    groups->push_back(fields.name);
  }
  return true;
}

bool Fetcher::run() {
  std::vector<std::string> groups;
  if (!readGroups(&groups)) return false;
  std::string error;
  MarksFile marks(settings_.baseDir.path("tavlink.marks"));
  if (!marks.load(&error)) {
    log_.line(error);
    return false;
  }
  NntpConfig nntp = config_.nntp;
  if (!config_.authFile.empty()) {
    NetrcResult netrc = readNetrc(config_.authFile, nntp.host);
    if (!netrc.ok) {
      log_.line(netrc.error);
      return false;
    }
    nntp.credentials = netrc.credentials;
  }
  NntpClient client;
  if (!client.open(nntp)) {
    log_.line(client.error());
    return false;
  }
  const std::string& server = nntp.host;
  BatchWriter writer(settings_.newsDir.value());
  writer.removeStale();
  long total = 0;
  bool ok = true;
  std::unordered_set<std::string> seen;
  for (const std::string& group : groups) {
    GroupInfo info;
    bool exists = false;
    if (!client.selectGroup(group, &info, &exists)) {
      ok = false;
      break;
    }
    if (!exists) {
      log_.line("the server does not carry " + group);
      continue;
    }
    std::optional<long> mark = marks.mark(server, group);
    // With a high of 1000 and a fetchFirst of 100, a new group starts at 901, which makes 100
    // numbers. The server's low raises the start when the older articles are already gone.
    long first = mark ? *mark + 1 : info.high - config_.fetchFirst + 1;
    first = std::max(first, info.low);
    if (mark && info.high < *mark) {
      log_.line(group + ": the server's numbers went back (high " + std::to_string(info.high) +
                ", fetched up to " + std::to_string(*mark) + "); left as it is");
      continue;
    }
    long last = info.high;
    // done: the last number whose answer was handled, in order.
    long done = first - 1;
    // done goes back to this when a batch is lost, so the mark does not pass articles that never
    // reached NewsDir.
    long committedDone = done;
    long fetched = 0;
    long next = first;
    int inFlight = 0;
    auto commit = [&]() {
      if (!writer.commit(&error)) {
        log_.line(error);
        return false;
      }
      marks.setMark(server, group, done);
      if (!marks.save(&error)) {
        log_.line(error);
        return false;
      }
      committedDone = done;
      return true;
    };
    std::string requests;
    std::string article;
    while (ok && done < last) {
      requests.clear();
      // For 101 to 300 the first pass sends 101 to 164; after that each reply frees one place and
      // one more request follows.
      while (next <= last && inFlight < kWindow) {
        requests += "ARTICLE " + std::to_string(next++) + "\r\n";
        ++inFlight;
      }
      if (!requests.empty() && !client.sendRaw(requests)) {
        ok = false;
        break;
      }
      NntpReply reply;
      if (!client.readReply(&reply)) {
        ok = false;
        break;
      }
      --inFlight;
      if (reply.code == 220) {
        bool tooBig = false;
        // The text follows every 220 in the stream, so it is read even for an article that is then
        // left out; otherwise its lines would be taken for the next reply.
        if (!client.readText(&article, kMaxArticleBytes, &tooBig)) {
          ok = false;
          break;
        }
        // "220 n <id>": a cross-post met again in a later group of this run
        // is not fetched twice, since tavbatch would file it twice.
        std::size_t idStart = reply.line.find('<');
        std::string id = idStart == std::string::npos ? "" : reply.line.substr(idStart);
        id = id.substr(0, id.find(' '));
        if (!id.empty() && !seen.insert(id).second) {
          // Already in a batch of this run.
        } else if (tooBig) {
          // Replies come in request order and done is raised only further down, so this article's
          // number is done + 1.
          log_.line(group + " " + std::to_string(done + 1) + ": article too big, left out");
        } else if (!writer.add(article, &error)) {
          // The batch went with the failed write; its articles are fetched again.
          log_.line(error);
          done = committedDone;
          ok = false;
          break;
        } else {
          ++fetched;
        }
      } else if (reply.code == 480) {
        log_.line("the server wants a login: " + printable(reply.line));
        ok = false;
        // 423 / 100 is 4: a number without an article counts as handled, and the mark moves past
        // it.
        break;
      } else if (reply.code / 100 != 4) {
        log_.line("unexpected reply to ARTICLE: " + printable(reply.line));
        ok = false;
        break;
      }
      ++done;
      if (writer.bytes() >= kBatchBytes && !commit()) {
        done = committedDone;
        ok = false;
        break;
      }
    }
    // After a lost batch the writer is empty and done is back at committedDone, so the commit here
    // only saves the old mark again.
    if (!ok) {
      // What was complete before the break stays: its batch and its mark.
      commit();
      break;
    }
    // This runs even when nothing was added, because missing and repeated articles move the mark
    // too.
    if (!commit()) {
      ok = false;
      break;
    }
    total += fetched;
    if (verbose_) std::printf("%s: %ld articles\n", group.c_str(), fetched);
  }
  if (!ok && !client.error().empty()) log_.line(client.error());
  client.close();
  if (verbose_) std::printf("fetched %ld articles\n", total);
  return ok;
}

}  // namespace tavik
