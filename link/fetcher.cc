#include "link/fetcher.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "common/visible_text.h"
#include "link/article_id.h"
#include "link/netrc.h"
#include "newsbase/active_file.h"
#include "platform/file.h"

namespace tavik {
namespace {

constexpr std::size_t kActiveLineLimit = 511;

std::string articleName(const std::string& group, long number) {
  return visibleText(group) + " " + std::to_string(number);
}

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
  NntpClient client;
  std::string why;
  if (!openNewsServer(config_, &client, &why)) {
    log_.line(why);
    return false;
  }
  BatchWriter writer(settings_.newsDir.value());
  writer.removeStale();
  client_ = &client;
  writer_ = &writer;
  marks_ = &marks;
  server_ = config_.nntp.host;
  total_ = 0;
  bool ok = true;
  for (const std::string& group : groups) {
    GroupEnd end = fetchGroup(group);
    if (end == GroupEnd::kDone) continue;
    ok = false;
    if (end == GroupEnd::kStop) break;
  }
  // What was complete by a stop is kept too.
  if (!commit()) ok = false;
  if (!client.error().empty()) log_.line(client.error());
  client.close();
  if (verbose_) std::printf("fetched %ld articles\n", total_);
  return ok;
}

bool Fetcher::commit() {
  std::string error;
  if (!writer_->commit(&error)) {
    // The batch is gone: the articles before the pending marks are fetched again.
    log_.line(error);
    pending_.clear();
    return false;
  }
  if (pending_.empty()) return true;
  for (const auto& [group, number] : pending_) marks_->setMark(server_, group, number);
  pending_.clear();
  if (!marks_->save(&error)) {
    log_.line(error);
    return false;
  }
  return true;
}

Fetcher::GroupEnd Fetcher::fetchGroup(const std::string& group) {
  NntpClient& client = *client_;
  BatchWriter& writer = *writer_;
  GroupInfo info;
  GroupAnswer answer = GroupAnswer::kSelected;
  NntpReply reply;
  if (!client.selectGroup(group, &info, &answer, &reply)) return GroupEnd::kStop;
  if (answer == GroupAnswer::kNotCarried) {
    log_.line("the server does not carry " + visibleText(group));
    return GroupEnd::kDone;
  }
  if (answer == GroupAnswer::kBadNumbers) {
    log_.line(visibleText(group) + ": the server's article numbers cannot be used (" +
              printable(reply.line) + "); left as it is");
    return GroupEnd::kGroupFailed;
  }
  std::optional<long> mark = marks_->mark(server_, group);
  if (mark && info.high < *mark) {
    log_.line(visibleText(group) + ": the server's numbers went back (high " +
              std::to_string(info.high) + ", fetched up to " + std::to_string(*mark) +
              "); left as it is");
    return GroupEnd::kDone;
  }
  const long last = info.high;
  long first = mark ? *mark + 1 : last - config_.fetchFirst + 1;
  first = std::max(first, info.low);
  // done: the last number whose answer was handled, in order. A group whose
  // low number lies past its high one holds nothing up to high.
  long done = std::min(first - 1, last);
  long fetched = 0;
  long next = first;
  int inFlight = 0;
  std::string error;
  // The mark moves with the batch that holds the articles before it.
  std::optional<long> saved = mark;
  auto moveMark = [&]() {
    if (!saved || done != *saved) pending_[group] = done;
  };
  auto stop = [&]() {
    moveMark();
    return GroupEnd::kStop;
  };
  std::string requests;
  std::string article;
  while (done < last) {
    // Topped up by half a window at a time: a write per reply would cost a
    // system call and a segment for each article.
    if (inFlight <= kWindow / 2) {
      requests.clear();
      while (next <= last && inFlight < kWindow) {
        requests += "ARTICLE " + std::to_string(next++) + "\r\n";
        ++inFlight;
      }
      if (!requests.empty() && !client.sendRaw(requests)) return stop();
    }
    if (!client.readReply(&reply)) return stop();
    --inFlight;
    const long number = done + 1;
    if (reply.code == 220) {
      // Replies come in the order of the requests; one for another article
      // means the server is out of step, and no mark could be trusted.
      if (articleNumberOf(reply) != number) {
        log_.line(articleName(group, number) + ": the server answered with another article (" +
                  printable(reply.line) + ")");
        return stop();
      }
      TextEnd end = client.readText(&article, kMaxArticleBytes);
      if (end == TextEnd::kBroken) return stop();
      if (end == TextEnd::kOverSize) {
        log_.line(articleName(group, number) + ": article of more than " +
                  std::to_string(kMaxArticleBytes) + " bytes, left out");
        done = number;
        return stop();
      }
      if (end == TextEnd::kLongLine) {
        log_.line(articleName(group, number) + ": article with a line of more than " +
                  std::to_string(NntpClient::kMaxTextLine) + " bytes, left out");
      } else if (article.empty()) {
        // A count of 0 would make tavbatch take what follows for it.
        log_.line(articleName(group, number) + ": empty article, left out");
      } else {
        std::string id = articleMessageId(article);
        if (!id.empty() && !seen_.insert(id).second) {
          // Already in a batch of this run, which commits before this mark.
        } else if (!writer.add(article, &error)) {
          // The batch went with the failed write; its articles are fetched
          // again, in this group and in those before it.
          log_.line(error);
          pending_.clear();
          return GroupEnd::kStop;
        } else {
          ++fetched;
        }
      }
    } else if (reply.code == 423 || reply.code == 430) {
      // The server has no such article: nothing to wait for.
    } else if (reply.code == 480) {
      log_.line("the server wants a login: " + printable(reply.line));
      return stop();
    } else {
      // 400 (service ends), 403 (server fault) and the like: the article may
      // well exist, so the mark stays before it.
      log_.line(articleName(group, number) +
                ": unexpected reply to ARTICLE: " + printable(reply.line));
      return stop();
    }
    done = number;
    if (writer.bytes() >= kBatchBytes) {
      moveMark();
      if (!commit()) return GroupEnd::kStop;
      saved = done;
    }
  }
  moveMark();
  total_ += fetched;
  if (verbose_) std::printf("%s: %ld articles\n", visibleText(group).c_str(), fetched);
  return GroupEnd::kDone;
}

}  // namespace tavik
