#include "link/mail_fetcher.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <set>

#include "mail/append_mark.h"
#include "mail/append_settling.h"
#include "link/imap_client.h"
#include "mail/mail_marks.h"
#include "link/netrc.h"
#include "link/pop3_client.h"
#include "mail/mbox_delivery.h"

namespace tavik {
namespace {

constexpr int64_t kMaxMailbox = 2147483647;

// Marks of messages gone from the server are dropped; true when any was.
bool dropMarksGoneFromServer(FolderMarks& folder, const std::set<std::string>& onServer) {
  bool dropped = false;
  for (auto it = folder.delivered.begin(); it != folder.delivered.end();) {
    if (onServer.count(it->first)) {
      ++it;
    } else {
      it = folder.delivered.erase(it);
      dropped = true;
    }
  }
  return dropped;
}

}  // namespace

// Formats each message as it arrives into tavlink's receive file; the
// messages complete in it are listed.
class ReceiveSink : public MessageSink {
 public:
  struct Received {
    std::string key;
    std::string messageId;
  };

  bool open(const std::string& path) {
    path_ = path;
    // Kept from run to run and written over from its start: freeing its
    // blocks (a truncation, a removal) costs more than writing them.
    descriptor_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor_ < 0) error_ = "Cannot write " + path + ": " + std::strerror(errno);
    return descriptor_ >= 0;
  }
  ~ReceiveSink() override {
    if (descriptor_ >= 0) ::close(descriptor_);
  }

  bool begin() override {
    formatter_ = std::make_unique<MboxFormatter>(std::time(nullptr));
    return true;
  }
  bool data(std::string_view bytes) override {
    out_.clear();
    formatter_->add(bytes, &out_);
    return put();
  }
  bool end(const std::string& key) override {
    out_.clear();
    formatter_->finish(&out_);
    if (!put()) return false;
    received_.push_back({key, formatter_->messageId()});
    completeBytes_ = written_;
    completeHash_ = hash_.value();
    bodyBytes_ += formatter_->written();
    formatter_.reset();
    if (full_ && completeBytes_ >= fullBytes_) return full_();
    return true;
  }

  // full is called after a message that brings the file to bytes.
  void whenFull(int64_t bytes, std::function<bool()> full) {
    fullBytes_ = bytes;
    full_ = std::move(full);
  }
  // Empty again, for the next group.
  bool reset() {
    if (::lseek(descriptor_, 0, SEEK_SET) != 0) {
      error_ = "Cannot write " + path_ + ": " + std::strerror(errno);
      return false;
    }
    received_.clear();
    hash_ = AppendHash();
    written_ = completeBytes_ = bodyBytes_ = startedWriteback_ = 0;
    completeHash_ = hash_.value();
    return true;
  }

  // To the disk: what is complete so far.
  bool sync() {
    if (::fsync(descriptor_) != 0) {
      error_ = "Cannot write " + path_ + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }

  const std::vector<Received>& received() const { return received_; }
  int64_t completeBytes() const { return completeBytes_; }
  uint64_t completeHash() const { return completeHash_; }
  int64_t bodyBytes() const { return bodyBytes_; }
  const std::string& error() const { return error_; }

 private:
  bool put() {
    std::size_t done = 0;
    while (done < out_.size()) {
      ssize_t n = ::write(descriptor_, out_.data() + done, out_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error_ = "Cannot write " + path_ + ": " + std::strerror(n < 0 ? errno : ENOSPC);
        return false;
      }
      done += static_cast<std::size_t>(n);
    }
    hash_.add(out_);
    written_ += static_cast<int64_t>(out_.size());
    // The disk starts on what came so far, so that the sync before the
    // append has little left to wait for.
    if (written_ - startedWriteback_ >= kWritebackStep) {
      ::sync_file_range(descriptor_, startedWriteback_, written_ - startedWriteback_, SYNC_FILE_RANGE_WRITE);
      startedWriteback_ = written_;
    }
    return true;
  }

  static constexpr int64_t kWritebackStep = 4 * 1024 * 1024;
  int64_t startedWriteback_ = 0;

  std::string path_;
  int descriptor_ = -1;
  std::unique_ptr<MboxFormatter> formatter_;
  std::string out_;
  AppendHash hash_;
  int64_t written_ = 0;
  int64_t completeBytes_ = 0;
  uint64_t completeHash_ = AppendHash().value();
  int64_t bodyBytes_ = 0;
  std::vector<Received> received_;
  std::string error_;
  int64_t fullBytes_ = 0;
  std::function<bool()> full_;
};

namespace {

bool exists(const std::string& path) {
  struct stat status = {};
  return ::stat(path.c_str(), &status) == 0;
}

}  // namespace

bool MailFetcher::deliver(ReceiveSink& sink, MailMarks& marks, FolderMarks& folder, const std::string& folderName,
                          uint32_t validity) {
  std::string error;
  if (!sink.sync()) {
    log_.line(sink.error());
    return false;
  }
  MboxAppender box;
  if (!lockMailbox(box) || !settle(marks, &box)) return false;
  const int64_t length = sink.completeBytes();
  if (box.size() + length > kMaxMailbox) {
    log_.line("Mailbox " + config_.mailbox + " is full (2 GB) - nothing fetched");
    return false;
  }
  AppendMark mark;
  mark.mailbox = config_.mailbox;
  mark.offset = box.size();
  mark.length = length;
  mark.hash = sink.completeHash();
  mark.server = config_.server;
  mark.folder = folderName;
  mark.uidValidity = validity;
  for (const auto& received : sink.received()) mark.messages.emplace_back(received.key, received.messageId);
  if (!writeAppendMark(markPath(), mark, &error)) {
    log_.line(error);
    return false;
  }
  if (!box.appendFrom(receivePath(), 0, length, &error) || !box.commit(&error)) {
    log_.line("Cannot write mailbox " + config_.mailbox + ": " + error);
    std::string ignored;
    if (box.truncate(mark.offset, &ignored)) removeAppendMark(markPath(), &ignored);
    return false;
  }
  box.close();
  for (const auto& received : sink.received()) folder.delivered[received.key] = received.messageId;
  if (!marks.save(&error) || !removeAppendMark(markPath(), &error)) {
    log_.line(error);
    return false;
  }
  return true;
}

std::string MailFetcher::markPath() const { return config_.baseDir + "tavlink.append"; }
std::string MailFetcher::receivePath() const { return config_.baseDir + "tavlink.mailin"; }

bool MailFetcher::lockMailbox(MboxAppender& box) {
  std::string why;
  switch (box.open(config_.mailbox, config_.lockMilliseconds, &why)) {
    case MboxAppender::Status::kOk:
      break;
    case MboxAppender::Status::kCannotCreate:
      log_.line("Cannot create mailbox " + config_.mailbox + "\n" + why);
      return false;
    case MboxAppender::Status::kLocked:
      log_.line("Mailbox " + config_.mailbox + " is locked - mail left on the server");
      return false;
    case MboxAppender::Status::kFailed:
      log_.line("Cannot open mailbox " + config_.mailbox + ": " + why);
      return false;
  }
  // The reader's in-place rewrite must be finished by the reader first:
  // what it copies back would land over what we append.
  for (const std::string& mark : config_.rewriteMarks) {
    if (exists(mark)) {
      box.close();
      log_.line("Mailbox " + config_.mailbox + " is being rewritten by tavik (" + mark +
                ") - mail left on the server");
      return false;
    }
  }
  return true;
}

bool MailFetcher::settle(MailMarks& marks, MboxAppender* held) {
  AppendMark mark;
  bool present = false;
  std::string error;
  if (!readAppendMark(markPath(), &mark, &present, &error)) {
    log_.line(error);
    return false;
  }
  if (!present) return true;
  MboxAppender own;
  MboxAppender* box = held;
  if (box == nullptr || mark.mailbox != config_.mailbox) {
    std::string why;
    if (own.open(mark.mailbox, config_.lockMilliseconds, &why) != MboxAppender::Status::kOk) {
      log_.line("Mailbox " + mark.mailbox + " is locked - mail left on the server");
      return false;
    }
    box = &own;
  }
  // The same settling the reader's rewrites do under the lock.
  std::unique_ptr<File> mailbox = File::open(mark.mailbox, "rb+");
  if (mailbox == nullptr) {
    log_.line("Cannot open mailbox " + mark.mailbox);
    return false;
  }
  const AppendSettling settling =
      settleAppendMark(*mailbox, mark.mailbox, markPath(), config_.baseDir + "tavlink.mailmarks");
  mailbox.reset();
  for (const std::string& note : settling.notes) log_.line(note);
  if (settling.result == AppendSettling::Result::kFailed || !box->refreshSize(&error)) return false;
  // What was confirmed is in the marks file now: the marks in memory too.
  if (marks.load(&error)) return true;
  log_.line(error);
  return false;
}

bool MailFetcher::run() {
  if (config_.server.empty()) return true;
  // Two fetches at once would both deliver what neither has marked yet.
  std::string lockPath = config_.baseDir + "tavlink.maillock";
  int runLock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (runLock < 0) {
    log_.line("Cannot open " + lockPath + ": " + std::strerror(errno));
    return false;
  }
  if (::flock(runLock, LOCK_EX | LOCK_NB) != 0) {
    ::close(runLock);
    log_.line("Another tavlink is fetching mail into " + config_.mailbox + " - mail left to it");
    return false;
  }
  bool ok = fetchLocked();
  ::close(runLock);
  return ok;
}

bool MailFetcher::fetchLocked() {
  std::string error;
  MailMarks marks(config_.baseDir + "tavlink.mailmarks");
  if (!marks.load(&error)) {
    log_.line(error);
    return false;
  }
  if (!settle(marks, nullptr)) return false;
  {
    // Nothing is fetched for a mailbox that cannot take it.
    MboxAppender box;
    if (!lockMailbox(box)) return false;
  }
  return config_.protocol == MailProtocol::kPop3 ? fetchPop3(marks) : fetchImap(marks);
}

bool MailFetcher::readCredentials(std::optional<Credentials>* credentials) {
  if (config_.authFile.empty()) return true;
  NetrcResult netrc = readNetrc(config_.authFile, config_.server);
  if (!netrc.ok) {
    log_.line(netrc.error);
    return false;
  }
  *credentials = netrc.credentials;
  return true;
}

bool MailFetcher::fetchImap(MailMarks& marks) {
  std::optional<Credentials> credentials;
  if (!readCredentials(&credentials)) return false;
  auto started = std::chrono::steady_clock::now();
  const std::string label = serverText(config_.server) + " " + serverText(config_.folder);
  ImapClient client(config_);
  uint32_t validity = 0;
  std::vector<ImapMessage> messages;
  if (!client.open(credentials) || !client.select(config_.folder, config_.keep, &validity) ||
      !client.listMessages(&messages)) {
    log_.line(client.error());
    return false;
  }
  std::string error;
  FolderMarks& folder = marks.folder(config_.server, config_.folder);
  bool changed = false;
  if (folder.uidValidity != 0 && folder.uidValidity != validity) {
    log_.line(label + ": UIDVALIDITY changed");
    std::set<std::string> known;
    for (const auto& [key, id] : folder.delivered) {
      if (!id.empty()) known.insert(id);
    }
    std::vector<uint32_t> uids;
    for (const ImapMessage& message : messages) uids.push_back(message.uid);
    std::map<uint32_t, std::string> ids;
    if (!client.fetchMessageIds(uids, &ids)) {
      log_.line(client.error());
      return false;
    }
    folder.delivered.clear();
    long again = 0;
    for (uint32_t uid : uids) {
      const std::string& id = ids[uid];
      if (!id.empty() && known.count(id)) {
        folder.delivered[std::to_string(uid)] = id;
      } else if (id.empty()) {
        ++again;
      }
    }
    log_.line(label + ": " + std::to_string(again) + " messages without a Message-ID fetched again");
    changed = true;
  }
  if (folder.uidValidity != validity) changed = true;
  folder.uidValidity = validity;
  std::set<std::string> onServer;
  for (const ImapMessage& message : messages) onServer.insert(std::to_string(message.uid));
  if (dropMarksGoneFromServer(folder, onServer)) changed = true;
  if (changed && !marks.save(&error)) {
    log_.line(error);
    return false;
  }
  auto removeDelivered = [&](const std::vector<uint32_t>& uids) {
    bool expunged = false;
    if (!client.remove(uids, &expunged)) return false;
    if (!expunged && !uids.empty()) {
      log_.line(label + ": the server has no UIDPLUS; " + std::to_string(uids.size()) +
                " messages only flagged \\Deleted");
    }
    return true;
  };
  std::vector<uint32_t> todo;
  std::vector<uint32_t> leftovers;
  for (const ImapMessage& message : messages) {
    (folder.delivered.count(std::to_string(message.uid)) ? leftovers : todo).push_back(message.uid);
  }
  // Messages delivered by a run that stopped before removing them.
  if (!config_.keep && !removeDelivered(leftovers)) {
    log_.line(client.error());
    return false;
  }
  long count = 0;
  int64_t bytes = 0;
  ReceiveSink sink;
  if (!sink.open(receivePath())) {
    log_.line(sink.error());
    return false;
  }
  std::vector<uint32_t> delivered;
  bool deliveryFailed = false;
  // A group goes into the mailbox as soon as it is complete, while the
  // server's answer waits in the connection; what is whole of the last one
  // goes after the answer, even when the rest broke off.
  auto deliverGroup = [&]() {
    if (sink.received().empty()) return true;
    if (!deliver(sink, marks, folder, config_.folder, validity)) {
      deliveryFailed = true;
      return false;
    }
    count += static_cast<long>(sink.received().size());
    bytes += sink.bodyBytes();
    for (const auto& received : sink.received()) delivered.push_back(static_cast<uint32_t>(std::stoul(received.key)));
    if (!sink.reset()) {
      log_.line(sink.error());
      deliveryFailed = true;
      return false;
    }
    return true;
  };
  sink.whenFull(config_.groupBytes, deliverGroup);
  // One command for all of them: the server sends message after message.
  bool ok = client.fetchBodies(todo, sink);
  if (!deliveryFailed) deliverGroup();
  if (deliveryFailed) return false;
  if (ok && !config_.keep) ok = removeDelivered(delivered);
  if (!ok) {
    // The receive file's failure is the cause when there is one.
    std::string why = !sink.error().empty()     ? sink.error()
                      : !client.error().empty() ? client.error()
                                                : "Mail fetch from " + config_.server + " broke off";
    log_.line(why);
    return false;
  }
  client.logout();
  if (verbose_) {
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%s: %ld messages, %" PRId64 " bytes, %.1f s\n", label.c_str(), count, bytes, seconds);
  }
  return true;
}

bool MailFetcher::fetchPop3(MailMarks& marks) {
  std::optional<Credentials> credentials;
  if (!readCredentials(&credentials)) return false;
  auto started = std::chrono::steady_clock::now();
  const std::string label = serverText(config_.server) + " INBOX";
  Pop3Client client(config_);
  std::vector<Pop3Message> messages;
  if (!client.open(credentials) || !client.list(&messages)) {
    log_.line(client.error());
    return false;
  }
  std::string error;
  // POP3 has one folder, and its marks are apart from an IMAP INBOX's.
  FolderMarks& folder = marks.folder(config_.server, "");
  std::set<std::string> onServer;
  for (const Pop3Message& message : messages) onServer.insert(message.uidl);
  bool changed = false;
  if (dropMarksGoneFromServer(folder, onServer)) changed = true;
  if (changed && !marks.save(&error)) {
    log_.line(error);
    return false;
  }
  std::vector<Pop3Message> todo;
  std::vector<Pop3Message> leftovers;
  for (const Pop3Message& message : messages) {
    (folder.delivered.count(message.uidl) ? leftovers : todo).push_back(message);
  }
  if (!config_.keep && !client.remove(leftovers)) {
    log_.line(client.error());
    return false;
  }
  long count = 0;
  int64_t bytes = 0;
  bool ok = true;
  std::string sinkError;
  for (std::size_t first = 0; ok && first < todo.size();) {
    std::size_t last = first;
    int64_t groupBytes = todo[first].size;
    while (last + 1 < todo.size() && groupBytes + todo[last + 1].size <= config_.groupBytes) {
      groupBytes += todo[++last].size;
    }
    std::vector<Pop3Message> group(todo.begin() + static_cast<long>(first), todo.begin() + static_cast<long>(last) + 1);
    first = last + 1;
    ReceiveSink sink;
    if (!sink.open(receivePath())) {
      log_.line(sink.error());
      return false;
    }
    if (!client.retrieve(group, sink)) {
      ok = false;
      sinkError = sink.error();
    }
    if (sink.received().empty()) break;
    if (!deliver(sink, marks, folder, "", 0)) return false;
    count += static_cast<long>(sink.received().size());
    bytes += sink.bodyBytes();
    if (!config_.keep) {
      std::vector<Pop3Message> done(group.begin(), group.begin() + static_cast<long>(sink.received().size()));
      if (!client.remove(done)) ok = false;
    }
  }
  // Deletions take effect only at QUIT.
  if (!ok || !client.quit()) {
    log_.line(!sinkError.empty()           ? sinkError
              : !client.error().empty() ? client.error()
                                        : "Mail fetch from " + config_.server + " broke off");
    return false;
  }
  if (verbose_) {
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%s: %ld messages, %" PRId64 " bytes, %.1f s\n", label.c_str(), count, bytes, seconds);
  }
  return true;
}

}  // namespace tavik
