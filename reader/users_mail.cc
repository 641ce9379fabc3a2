/*
 * Presents mail files to the reader as groups, leaving the work on the files themselves to the
 * mail engine. Start-up finishes any interrupted rewrite, appends a folder to the group list and
 * then loads it, which fills the flags from the index. While the reader runs, the flags change in
 * memory and appended messages are counted in. On saving, the flags go back either into the index
 * or, with a purge, through a rewrite of the mail file. Constructors and the destructor keep a
 * process-wide folder list that name lookups search. The mailbox differs from other folders
 * through virtual methods that choose its paths and its way of rewriting.
 */
#include "reader/users_mail.h"

#include <algorithm>
#include <vector>

#include "common/checked_file.h"
#include "common/ini_item.h"
#include "common/settings.h"
#include "common/trace_frame.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "mail/mail_append.h"
#include "mail/mail_index.h"
#include "mail/mail_purge.h"
#include "mail/message_extent.h"
#include "mail/mailbox_lock.h"
#include "reader/command_levels.h"
#include "reader/group_list.h"
#include "reader/mail_alerts.h"
#include "reader/model_observer.h"
#include "reader/news_file.h"
#include "reader/reader_app.h"
#include "reader/reader_state.h"
#include "reader/thread.h"
#include "reader/thread_list.h"

namespace tavik {
namespace {

// Never destroyed: the groups in it may outlive any static that would hold
// it (the reader is a function static built before the first folder).
std::vector<UsersMail*>& folderList() {
  static auto* folders = new std::vector<UsersMail*>;
  return *folders;
}

// Builds the line the base class is constructed from: name "joe" and file "joe" give "Mail-joe joe
// 0 20". The 20 is a placeholder until load replaces the flags.
std::string activeLine(const std::string& name, const std::string& file) {
  return std::string(UsersMail::kPrefix) + name + " " + file + " 0 20";
}


// A folder name may not leave the Folders directory nor need quoting.
bool validFolderName(std::string_view name) {
  if (name.empty()) return false;
  // The cast matters where char is signed: a byte from 0x80 up would be negative, count as below
  // 0x20 and be refused.
  for (char c : name) {
    if (c == ' ' || c == '\t' || c == '*' || c == '.' || c == '?' || c == '/' || c == '\\' ||
        static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      return false;
    }
  }
  return true;
}

// Gives -1 when the file cannot be opened, which addMailGroups tells apart from the 0 of an empty
// mailbox: the empty one is still listed.
int64_t fileSize(const std::string& path) {
  std::unique_ptr<File> file = File::open(path, "rb");
  return file != nullptr ? file->size() : -1;
}

}  // namespace

UsersMail::UsersMail(ReaderState& state, const std::string& folderName)
    : UsersMail(state, folderName, folderName) {}

UsersMail::UsersMail(ReaderState& state, const std::string& folderName, const std::string& fileBase)
    : NewsGroup(state, activeLine(folderName, fileBase), 0), folderName_(folderName) {
  // Registered from here on, so findFolder sees the folder even before it is loaded or in the
  // group list. The destructor takes it out again, so deleting a rejected folder leaves no
  // dangling pointer.
  folderList().push_back(this);
}

UsersMail::~UsersMail() {
  auto& folders = folderList();
  folders.erase(std::remove(folders.begin(), folders.end(), this), folders.end());
}

// Built afresh on each call, because the paths and the in-place choice come from virtual methods
// and the current settings. For the same reason it must not be called from a constructor, where
// the mailbox's overrides are not yet in effect.
MailFile UsersMail::mailFile() const {
  MailFile mail(filePath(""), indexDirectory() + file(), MailBoundary(state().settings().startOfHeader.value()),
                isMailbox(), rewritesInPlace());
  // tavlink delivers into the mailbox; its marks live in BaseDir.
  if (isMailbox()) mail.setTavlinkDirectory(state().settings().baseDir.value());
  return mail;
}

int32_t UsersMail::endSeparator(std::string_view text) const {
  return MailBoundary(state().settings().startOfHeader.value()).endSeparator(text);
}

bool UsersMail::skipsRecord(const IndexEntry& entry) const { return leftForPurge(entry); }

int64_t UsersMail::articleLength(const IndexEntry& entry) const {
  // A record at kMaxLength may stand for a longer message, so the length is then measured in the
  // mail file. That goes through the reader's news file, which is opened for this group.
  if (entry.length < IndexEntry::kMaxLength) return entry.length;
  return messageLength(state().newsFile().openFor(*this), entry);
}

void UsersMail::load(int64_t sizeBytes) {
  NewsFile& newsFile = state().newsFile();
  // The file may have changed since it was opened, so the reader's handle is dropped before
  // anything is read again.
  newsFile.closeIf(*this);
  formChecked_ = false;
  // Reached with 0 for an empty file and with -1 for one that could not be opened. The index is
  // forgotten so that its records do not describe text that is gone, and the placeholder flags are
  // emptied.
  if (sizeBytes <= 0) {
    forgetMailIndex(mailFile());
    replaceFlags({});
    setModified(false);
    return;
  }
  MailAlerts events;
  MailIndexLoad load = loadMailIndex(newsFile.openFor(*this), mailFile(), name(),
                                     static_cast<std::size_t>(kMaxArticles), events);
  if (load.needsRewrite) setNeedsRewrite();
  replaceFlags(load.flags);
  setModified(load.newMessages > 0);
}

std::vector<uint8_t> UsersMail::flagBytes() const {
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(count()));
  // Messages count from 1 but bytes from 0: the flags of message 1 are in bytes[0]. The engine
  // matches bytes to messages by this order alone.
  for (int32_t n = 1; n <= count(); ++n) bytes.push_back(flags(n));
  return bytes;
}

void UsersMail::updateIndexInPlace() {
  MailAlerts events;
  updateMailIndexInPlace(mailFile(), flagBytes(), events);
}

bool UsersMail::rewrite() {
  MailAlerts events;
  return saveMailFile(mailFile(), flagBytes(), events);
}

void UsersMail::saveState(bool purgeMail) {
  TAVIK_TRACE("UsersMail::saveState", "tavmail");
  // The handle goes first, since the rewrite below may replace the file that it has open.
  state().newsFile().closeIf(*this);
  if (purgeMail && !needsRewrite()) {
    for (int32_t n = 1; n <= count(); ++n) {
      if (flags(n) & (kKilledFlag | kDeletedFlag)) {
        setNeedsRewrite();
        break;
      }
    }
  }
  // Any message at all is enough to try the rewrite, even with nothing dropped. A folder of three
  // messages with none deleted still comes this way at a purging exit.
  if (purgeMail && (needsRewrite() || count() > 0)) {
    // Dropped messages and read marks the file does not tell yet (changed
    // now, or at a quick exit before) go into the file, so that other mail
    // programs see them. A rewrite that failed keeps the old files: the
    // marks go into the old index, so that the deletions are not forgotten
    // but done next time.
    if (!rewrite()) updateIndexInPlace();
    // Cleared after a failed rewrite too. A later purging save still tries again as long as the
    // folder holds messages.
    needsRewrite_ = 0;
  } else if (modified()) {
    updateIndexInPlace();
  }
  setModified(false);
}


void UsersMail::closeMailFile() { state().newsFile().closeIf(*this); }

bool UsersMail::finishInterruptedRewrite() { return finishInterruptedPurge(mailFile()); }

std::string UsersMail::indexDirectory() const { return state().settings().folders.value(); }

std::string UsersMail::filePath(std::string_view extension) const {
  // The empty extension goes through the folder setting and MailExt; others are simply added to
  // the index stem, so folder "joe" with ".cdx" gives the folder directory followed by "joe.cdx".
  if (extension.empty()) return state().settings().folders.path(file(), state().settings().mailExt.value());
  return indexDirectory() + file() + std::string(extension);
}

std::unique_ptr<ThreadList> UsersMail::createThreadList(Progress& progress) {
  TAVIK_TRACE("UsersMail::createThreadList", "tavmail");
  // Makes this folder the one the reader state treats as deletable, before the list is built on
  // it.
  state().setDeletableGroup(this);
  return std::make_unique<ThreadList>(state(), *this, progress);
}

void UsersMail::messageAdded(bool markRead) {
  // The group must grow first: high() then names the new message, and the read flag does not land
  // on the one before it.
  grow(count() + 1);
  if (markRead) setBits(high(), kReadFlag);
  state().observer().groupChanged(*this);
}

void UsersMail::writeReadListEntry(File&) {
  GroupList* groups = state().groupList();
  // Without a group list there is nobody to ask about purging, so only the index is updated and no
  // message is dropped.
  saveState(groups != nullptr && groups->purgeMail());
}

// The mailbox.

namespace {
bool g_forceInPlace = false;
}  // namespace

MyMail::MyMail(ReaderState& state) : UsersMail(state, state.settings().userId.value()) {}

void MyMail::forceInPlaceRewrite(bool force) { g_forceInPlace = force; }


bool MyMail::rewritesInPlace() const {
  // Worked out on each call, and indexDirectory follows it. With mailbox /var/mail/joe in a
  // directory the user cannot write, the index is "joe.cdx" in BaseDir; with a writable one it is
  // /var/mail/joe.cdx.
  return g_forceInPlace || !directoryWritable(directoryOf(state().settings().mailboxPath()));
}

std::string MyMail::indexDirectory() const {
  if (rewritesInPlace()) return state().settings().baseDir.value();
  return directoryOf(state().settings().mailboxPath());
}

std::string MyMail::filePath(std::string_view extension) const {
  if (extension.empty()) return state().settings().mailboxPath();
  return indexDirectory() + file() + std::string(extension);
}

// The group list's mail groups.

void addMailGroups(GroupList& groups, ReaderState& state) {
  TAVIK_TRACE("addMailGroups", "tavmail");
  const Settings& settings = state.settings();
  // Loads only what the list accepted. The size is passed in because mailbox and folders find
  // their files in different ways.
  auto add = [&](UsersMail* mail, int64_t size) {
    if (!groups.append(mail)) return;
    mail->load(size);
  };
  // A user ID of more than 8 characters gets no mailbox group; the folders below are listed all
  // the same.
  if (settings.userId.value().size() <= UsersMail::kMaxFolderName) {
    auto* mailbox = new MyMail(state);
    // A rewrite cut off half way must be finished before anything reads
    // the mailbox or writes new temporaries over what finishes it.
    const bool whole = mailbox->finishInterruptedRewrite();
    if (!whole) alert("Mailbox locked\nTry again later");
    int64_t size = whole ? fileSize(settings.mailboxPath()) : -1;
    if (size >= 0) {
      add(mailbox, size);
    } else {
      delete mailbox;
    }
  }
  const std::string& ext = settings.mailExt.value();
  std::vector<DirectoryEntry> entries;
  if (!FileSystem::current().listDirectory(settings.folders.value(), "*" + ext, &entries)) return;
  const std::string mailboxPath = settings.mailboxPath();
  for (const DirectoryEntry& entry : entries) {
    // The name must be longer than the extension, so the folder name cut from it below is never
    // empty.
    if (!entry.isRegular || entry.name.size() <= ext.size() || entry.name[0] == '.') continue;
    if (entry.name.compare(entry.name.size() - ext.size(), ext.size(), ext) != 0) continue;
    // The file's own name names the folder: a name cut or lower-cased
    // would name another file.
    std::string name = entry.name.substr(0, entry.name.size() - ext.size());
    if (name.size() > UsersMail::kMaxFolderName || !validFolderName(name)) continue;
    const std::string path = settings.folders.path(entry.name);
    // The mailbox has been dealt with above; without this test it would be listed a second time as
    // a plain folder when it lies in the Folders directory.
    if (path == mailboxPath) continue;
    auto* folder = new UsersMail(state, name);
    if (!folder->finishInterruptedRewrite()) {
      delete folder;
      continue;
    }
    add(folder, fileSize(path));
  }
}

UsersMail* findFolder(const std::string& name) {
  TAVIK_TRACE("findFolder", "tavmail");
  // Cut to 8 characters before comparing, so "archives2024" finds the group "Mail-archives". The
  // mailbox can be found this way too, as it is in the same list.
  const std::string wanted = std::string(UsersMail::kPrefix) + name.substr(0, UsersMail::kMaxFolderName);
  for (UsersMail* folder : folderList()) {
    if (equalsNoCase(folder->name(), wanted)) return folder;
  }
  if (!validFolderName(name)) {
    alert("Invalid folder name\n     " + name);
    return nullptr;
  }
  ReaderApp* reader = readerApp();
  if (reader == nullptr || reader->state().groupList() == nullptr) return nullptr;
  if (!confirm("Folder " + name + " not found\nCreate a new one ?")) return nullptr;
  ReaderState& state = reader->state();
  const std::string fileName = name.substr(0, UsersMail::kMaxFolderName);
  CheckedFile created;
  if (!created.open(state.settings().folders.path(fileName, state.settings().mailExt.value()), "wp",
                    "new folder")) {
    return nullptr;
  }
  created.close();
  auto* folder = new UsersMail(state, fileName);
  // Size 0 takes load's empty path, which forgets any index left under this name and drops the 20
  // placeholder flags.
  folder->load(0);
  GroupList& groups = *state.groupList();
  // Folders are listed after the mailbox and the other folders.
  int at = 0;
  while (at < groups.count() && dynamic_cast<UsersMail*>(groups.at(at)) != nullptr) ++at;
  if (!groups.insertAt(folder, at)) return nullptr;
  return folder;
}

namespace Mail {

int appendArticle(UsersMail* folder, bool markRead, long length, long offset, File* source,
                  const NewsGroup* sourceGroup) {
  if (folder == nullptr) return 0;
  if (source == nullptr) return 0;
  // A group's text ends at its separator; a plain file has none.
  const EndTest endTest = [sourceGroup](std::string_view text) {
    return sourceGroup != nullptr ? sourceGroup->endSeparator(text) : -1;
  };
  // A null sourceGroup gives false here, so a plain file is not taken for a mail file.
  const bool fromMailFile = dynamic_cast<const UsersMail*>(sourceGroup) != nullptr;
  // Its rewrite into the new form renames the file under what is open.
  folder->closeMailFile();
  MailAlerts events;
  // The pointer to the folder's flag lets the engine remember its check of the file's form between
  // appends, until load resets it.
  if (!appendMessage(folder->mailFile(), markRead, length, offset, *source, endTest, fromMailFile,
                     folder->formCheckedFlag(), events)) {
    return 0;
  }
  // Counted only after the append succeeded, so that flags and index records stay equal in number.
  folder->messageAdded(markRead);
  return 1;
}

}  // namespace Mail

int copyToFolder(UsersMail* folder, const ArticleRef& article) {
  TAVIK_TRACE("copyToFolder", "tavmail");
  ReaderApp* reader = readerApp();
  if (reader == nullptr || folder == nullptr) return 0;
  ReaderState& state = reader->state();
  NewsGroup* current = state.currentGroup();
  if (current == nullptr) return 0;
  // appendArticle closes the target folder's open file, which here would be the very source being
  // read.
  if (folder == current) {
    alert("Cannot copy article\nto the same folder");
    return 0;
  }
  File& source = state.newsFile().openFor(*current);
  const bool markRead = current->flags(article.number) != 0;
  return Mail::appendArticle(folder, markRead, static_cast<long>(current->articleLength(article.entry)),
                             static_cast<long>(article.entry.offset), &source, current);
}

}  // namespace tavik
