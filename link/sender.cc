/*
 * Delivers the outgoing queue. run() opens each entry, splits the recipients still waiting into
 * news and mail, posts the message once for the former and hands it to sendmail for the latter. An
 * entry is removed only when both parts succeeded; when just one did, its recipients are marked as
 * delivered so that the next run repeats only the other. One NntpClient serves all entries.
 */
#include "link/sender.h"

#include <cctype>
#include <cstdio>
#include <memory>

#include "common/ini_item.h"
#include "link/netrc.h"
#include "link/nntp_client.h"
#include "queue/queue_entry.h"
#include "platform/process_runner.h"

namespace tavik {

bool isGatewayAddress(const std::string& address, const std::string& serverName,
                      const std::string& newsServer) {
  std::size_t at = address.rfind('@');
  if (at == std::string::npos) return false;
  if (serverName.size() == 1 && std::ispunct(static_cast<unsigned char>(serverName[0]))) {
    return at > 0 && equalsNoCase(std::string_view(address).substr(at + 1), newsServer);
  }
  return equalsNoCase(address, serverName + "@" + newsServer);
}

// Drops a CR only where an LF follows; a CR elsewhere is part of the text and stays.
std::string withLfLineEnds(const std::string& message) {
  std::string out;
  out.reserve(message.size());
  for (std::size_t i = 0; i < message.size(); ++i) {
    if (message[i] == '\r' && i + 1 < message.size() && message[i + 1] == '\n') continue;
    out.push_back(message[i]);
  }
  return out;
}

Sender::Sender(const Settings& settings, const LinkConfig& config, LinkLog& log, bool verbose)
    : settings_(settings), config_(config), log_(log), verbose_(verbose) {}

bool Sender::run() {
  const std::string& queueDir = settings_.mailQueue.value();
  std::unique_ptr<NntpClient> client;
  bool serverFailed = false;
  int sent = 0;
  for (const std::string& number : queueEntries(queueDir)) {
    QueueEntry entry(queueDir, number);
    std::string why;
    QueueEntry::Open state = entry.open(&why);
    if (state == QueueEntry::Open::kBusy) {
      log_.line("queue entry " + number + " is in use; left for the next run");
      continue;
    }
    if (state == QueueEntry::Open::kIncomplete) continue;
    if (state == QueueEntry::Open::kFailed) {
      log_.line(why);
      continue;
    }
    std::vector<std::string> news;
    std::vector<std::string> mail;
    for (const std::string& recipient : entry.work().recipients) {
      // Already served in an earlier run. If that holds for all recipients, both lists stay empty
      // and the entry is simply removed below.
      if (entry.delivered(recipient)) continue;
      (isGatewayAddress(recipient, config_.serverName, config_.newsServer) ? news : mail)
          .push_back(recipient);
    }
    bool complete = true;
    if (!news.empty()) {
      // The connection is made for the first entry that needs it, so a queue of mail alone never
      // contacts the news server. After a failure it is not tried again in this run, while mail
      // still goes out.
      if (!client && !serverFailed) {
        client = std::make_unique<NntpClient>();
        NntpConfig nntp = config_.nntp;
        NetrcResult netrc;
        if (!config_.authFile.empty()) netrc = readNetrc(config_.authFile, nntp.host);
        if (!netrc.ok) {
          log_.line(netrc.error);
          serverFailed = true;
        } else {
          nntp.credentials = netrc.credentials;
          if (!client->open(nntp)) {
            log_.line(client->error());
            serverFailed = true;
          }
        }
      }
      if (serverFailed) {
        complete = false;
      } else {
        bool accepted = false;
        NntpReply reply;
        if (!client->post(entry.message(), &accepted, &reply)) {
          log_.line(client->error());
          serverFailed = true;
          complete = false;
        } else if (accepted) {
          if (verbose_) std::printf("posted %s\n", number.c_str());
          // Recorded before sendmail runs: if mailing then fails, the entry is kept, and without
          // the mark the article would be posted again. With no mail to send, the entry is about
          // to be removed and needs no mark.
          if (!mail.empty() && !entry.markDelivered(news, &why)) {
            log_.line(why);
            complete = false;
          }
        } else if (reply.code == 441) {
          log_.line("queue entry " + number + " refused for good, moved to failed: " +
                    printable(reply.line));
          if (!entry.moveAside(&why)) log_.line(why);
          continue;
        } else {
          log_.line("queue entry " + number + " not posted, kept: " + printable(reply.line));
          complete = false;
        }
      }
    }
    if (!mail.empty()) {
      std::vector<std::string> argv = config_.sendmail;
      argv.push_back("-f");
      argv.push_back(entry.work().sender);
      // Ends the options, so that a recipient starting with "-" is not read as one.
      argv.push_back("--");
      argv.insert(argv.end(), mail.begin(), mail.end());
      ProcessResult result = runProcess(argv, withLfLineEnds(entry.message()));
      if (!result.started) {
        log_.line("cannot run " + (argv.empty() ? std::string("sendmail") : argv[0]) + ": " +
                  result.error + "; queue entry " + number + " kept");
        complete = false;
      } else if (result.exitCode != 0) {
        log_.line("sendmail refused queue entry " + number + " (exit code " +
                  std::to_string(result.exitCode) + "); kept");
        complete = false;
      } else {
        if (verbose_) std::printf("mailed %s\n", number.c_str());
        // The entry stays because its news part is not done; the mark keeps the next run from
        // mailing these recipients twice.
        if (!complete && !entry.markDelivered(mail, &why)) log_.line(why);
      }
    }
    if (complete) {
      if (!entry.remove(&why)) log_.line(why);
      ++sent;
    }
  }
  if (client) client->close();
  if (verbose_) std::printf("sent %d queue entries\n", sent);
  // Only trouble with the login file or the news server counts as failure here; refused entries
  // and sendmail errors are in the log.
  return !serverFailed;
}

}  // namespace tavik
