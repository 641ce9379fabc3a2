#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/link_log.h"
#include "link/mail_config.h"
#include "link/nntp_client.h"

namespace tavik {

class MboxAppender;
class MailMarks;
class ReceiveSink;
struct FolderMarks;

// tavlink mail: the messages of MailFolder on MailServer not delivered
// before are received into BaseDir + "tavlink.mailin" (synced), then
// appended to the mailbox in groups under its lock, one sync per group;
// the marks move only after that sync (see tavlink_files.md). With
// MailKeep = no, a message is removed from the server only once its local
// copy is synced.
class MailFetcher {
 public:
  MailFetcher(const MailConfig& config, LinkLog& log, bool verbose)
      : config_(config), log_(log), verbose_(verbose) {}
  // False, with the reason logged, when anything failed; what was
  // delivered by then stays delivered.
  bool run();

 private:
  // run() once it holds BaseDir + "tavlink.maillock".
  bool fetchLocked();
  // The server's login from MailAuthFile, when one is set; false (logged)
  // when that file cannot be used.
  bool readCredentials(std::optional<Credentials>* credentials);
  bool fetchImap(MailMarks& marks);
  bool fetchPop3(MailMarks& marks);
  // Appends what sink holds whole to the mailbox (append mark first,
  // one sync), then marks it delivered in folder.
  bool deliver(ReceiveSink& sink, MailMarks& marks, FolderMarks& folder, const std::string& folderName,
               uint32_t validity);
  // Settles a mark left by an append that did not finish, on the mailbox
  // it names; box, when given, is that mailbox held already.
  bool settle(MailMarks& marks, MboxAppender* box);
  // Takes the mailbox's lock (creating the mailbox), refusing a mailbox
  // that the reader is rewriting in place; the log says why not.
  bool lockMailbox(MboxAppender& box);

  std::string markPath() const;
  std::string receivePath() const;

  const MailConfig& config_;
  LinkLog& log_;
  bool verbose_;
};

}  // namespace tavik
