#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mail/mail_file.h"
#include "reader/news_group.h"

namespace tavik {

class File;
class GroupList;
struct ArticleRef;

// One mail folder as a group of the group list: the mail file
// Folders + name + MailExt and its native index Folders + name + ".cdx".
// The group is named "Mail-" + name and its file base name is the name.
// Message n (from 1) is the n-th message of the file that is not left for
// the purge; the status byte of its index record holds its flag byte, so
// marks survive without the read list. The file itself is the mail
// engine's (mail/): this class lists it as a group.
//
// Every mail group is also in a process-wide folder list (findFolder); the
// group list owns them. The reader state must outlive the group.
class UsersMail : public NewsGroup {
 public:
  static constexpr std::string_view kPrefix = "Mail-";
  static constexpr std::size_t kMaxFolderName = 8;

  // A folder (the group starts with 20 flag bytes until load counts).
  UsersMail(ReaderState& state, const std::string& folderName);
  ~UsersMail() override;

  const std::string& folderName() const { return folderName_; }
  bool needsRewrite() const { return needsRewrite_ != 0; }
  virtual bool isMailbox() const { return false; }

  // The engine's view of this folder's mail file.
  MailFile mailFile() const;

  // Reads the index and indexes the messages that arrived after its end
  // (sizeBytes is the mail file's size; loadMailIndex). Modified ends up set
  // exactly when new messages were taken.
  void load(int64_t sizeBytes);

  // NewsGroup.
  std::unique_ptr<ThreadList> createThreadList(Progress& progress) override;
  // "" names the mail file (MailExt); ".cdx", ".tmp", ".tdx" the index and
  // the purge's temporaries beside it.
  std::string filePath(std::string_view extension) const override;
  // Save state: nothing for the read list; the index is brought up to date
  // with the flags, or, at a purging exit, the file is rewritten without the
  // messages marked deleted or killed.
  void writeReadListEntry(File& out) override;
  // The offset of the last line of text (after trailing line ends) when it
  // is a boundary line; -1 otherwise.
  int32_t endSeparator(std::string_view text) const override;
  bool skipsRecord(const IndexEntry& entry) const override;
  int64_t articleLength(const IndexEntry& entry) const override;

  // A message was appended to the file and its record to the index: one
  // more message, read when markRead.
  void messageAdded(bool markRead);

  // Save state with the purge decision made by the caller (the exit
  // commands' purgeMailOnExit). With purge ("Exit program") the file is
  // rewritten from its first message that changes: dropped, or a read mark
  // its Status line does not tell (saveMailFile); without it ("Quick exit",
  // an exit by signal) only the index gets the marks.
  void saveState(bool purge);

  // A rewrite that was cut off while it copied its new text back into the
  // file is finished (start-up, before load). False when one was found
  // and could not be finished: then the file is not listed this time.
  bool finishInterruptedRewrite();

  // Whether the file was seen to be in the new form since load (appends).
  bool* formCheckedFlag() { return &formChecked_; }

  // Closes the reader's open news file when it is this group's.
  void closeMailFile();

 protected:
  UsersMail(ReaderState& state, const std::string& folderName, const std::string& fileBase);

  // Where the index and the temporaries live.
  virtual std::string indexDirectory() const;
  // The exit's rewrite (saveMailFile). True when file and index hold the
  // marks.
  bool rewrite();
  // Whether the purge copies the new text back into the file in place.
  virtual bool rewritesInPlace() const { return false; }
  void updateIndexInPlace();
  // The flag byte of every message, in file order.
  std::vector<uint8_t> flagBytes() const;

  void setNeedsRewrite() { needsRewrite_ = 1; }

 private:
  std::string folderName_;
  bool formChecked_ = false;
  int16_t needsRewrite_ = 0;
};

// The user's mailbox: the folder named by UserID, whose mail file is the
// Mailbox setting (default MailDir + UserID + MailExt). Its index and
// temporaries live beside it when its directory is writable, else in
// BaseDir, and then the purge rewrites the mailbox in place under the lock
// (the new text synced to a temporary first), keeping its owner, group and
// mode. Delivery may go on while the reader runs: the purge holds the mbox
// lock and keeps whatever arrived after the indexed end.
class MyMail : public UsersMail {
 public:
  explicit MyMail(ReaderState& state);

  bool isMailbox() const override { return true; }
  std::string filePath(std::string_view extension) const override;
  bool rewritesInPlace() const override;

  // Tests: take the in-place path even where the directory is writable.
  static void forceInPlaceRewrite(bool force);

 protected:
  std::string indexDirectory() const override;
};

// Start-up: the mailbox (when its file exists) and every folder file
// Folders + name + MailExt (name of at most 8 characters, no dot or blank;
// the mailbox itself is skipped), each loaded, added to groups.
void addMailGroups(GroupList& groups, ReaderState& state);

// The folder whose group name is "Mail-" + the first 8 characters of name,
// ignoring case. When there is none: a name that is empty, holds a blank, a
// tab, "*", ".", "?", "/", "\" or a control character gets "Invalid folder
// name\n     %s" and nullptr; otherwise the user is asked "Folder %s not
// found\nCreate a new one ?" and on "~Yes" the empty file is created, the
// folder loaded and added to the group list. nullptr when there is no
// folder. Needs the running reader to create one.
UsersMail* findFolder(const std::string& name);

// Appends the article of currentGroup to folder, marked read when it has
// any flag bit set. "Cannot copy article\nto the same folder" and 0 when
// folder is currentGroup; otherwise the result of Mail::appendArticle.
int copyToFolder(UsersMail* folder, const ArticleRef& article);

namespace Mail {

// Appends the message of length bytes at offset of source to folder
// (appendMessage, its failures shown) and counts it in the folder. 1 on
// success, 0 otherwise. sourceGroup is the group whose file source is (its
// end test applies; a mail group's messages with a "From " line of their
// own keep their bytes), or nullptr for a plain file such as a queue text.
int appendArticle(UsersMail* folder, bool markRead, long length, long offset, File* source,
                  const NewsGroup* sourceGroup = nullptr);

}  // namespace Mail

}  // namespace tavik
