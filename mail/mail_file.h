#pragma once

#include <string>
#include <string_view>

#include "mail/mail_boundary.h"

namespace tavik {

// One mail file as the engine sees it: the mbox file itself, where its
// native index (".cdx") and the rewrite's temporaries (".tmp", ".tdx", the
// in-place mark ".put") live, how its messages are told apart, and whether
// a delivery agent writes to it (then every append and rewrite holds the
// mailbox lock), and whether a rewrite must keep the file itself (a mailbox
// in a directory that is not ours to create files in).
class MailFile {
 public:
  MailFile(std::string mailPath, std::string sideBase, MailBoundary boundary, bool isMailbox,
           bool rewritesInPlace = false)
      : mailPath_(std::move(mailPath)),
        sideBase_(std::move(sideBase)),
        boundary_(std::move(boundary)),
        isMailbox_(isMailbox),
        rewritesInPlace_(rewritesInPlace) {}

  const std::string& mailPath() const { return mailPath_; }
  // The file beside the index with this extension: ".cdx", ".tmp" ...
  std::string sidePath(std::string_view extension) const { return sideBase_ + std::string(extension); }
  std::string indexPath() const { return sidePath(".cdx"); }
  const MailBoundary& boundary() const { return boundary_; }
  bool isMailbox() const { return isMailbox_; }
  bool rewritesInPlace() const { return rewritesInPlace_; }

  // For the mailbox: the directory of tavlink's append mark and delivery
  // marks (BaseDir), whose mark the engine settles under the lock before it
  // changes the mailbox, and past whose offset it takes nothing while the
  // mark stands. Empty: no mail fetch to settle with.
  void setTavlinkDirectory(std::string directory) { tavlinkDirectory_ = std::move(directory); }
  std::string appendMarkPath() const {
    return tavlinkDirectory_.empty() ? std::string() : tavlinkDirectory_ + "tavlink.append";
  }
  std::string deliveryMarksPath() const { return tavlinkDirectory_ + "tavlink.mailmarks"; }

 private:
  std::string mailPath_;
  std::string sideBase_;
  MailBoundary boundary_;
  bool isMailbox_;
  bool rewritesInPlace_;
  std::string tavlinkDirectory_;
};

}  // namespace tavik
