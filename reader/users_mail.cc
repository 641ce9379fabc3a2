/*
 * Turns mail files into groups of the group list and keeps a process-wide list of them, which the
 * constructor and destructor maintain. At start-up addMailGroups finishes a cut-off purge of the
 * mailbox, then appends the mailbox and the folder files it finds to the group list and loads
 * them. Later findFolder looks a folder up by name or, with the user's consent, creates its file,
 * loads it and inserts it. The mailbox differs from a plain folder in its paths: a setting names
 * its mail file, and its index can move to another directory.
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
#include "platform/mailbox_lock.h"
#include "reader/command_levels.h"
#include "reader/group_list.h"
#include "reader/model_observer.h"
#include "reader/reader_app.h"
#include "reader/reader_state.h"
#include "reader/thread_list.h"

namespace tavik {
namespace {

constexpr std::string_view kCtrlA4 = "\x01\x01\x01\x01";

// Never destroyed: the groups in it may outlive any static that would hold
// it (the reader is a function static built before the first folder).
std::vector<UsersMail*>& folderList() {
  static auto* folders = new std::vector<UsersMail*>;
  return *folders;
}

// Builds the active line the base class starts from. Folder "work" gives "Mail-work work 0 20",
// where 20 is the provisional count of flag bytes that holds until load.
std::string activeLine(const std::string& name, const std::string& file) {
  return std::string(UsersMail::kPrefix) + name + " " + file + " 0 20";
}


// A folder name may not leave the Folders directory nor need quoting.
bool validFolderName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    // Where char is signed, bytes from 0x80 up are negative; without the cast below they would
    // count as control characters and names with accented letters would be refused.
    if (c == ' ' || c == '\t' || c == '*' || c == '.' || c == '?' || c == '/' || c == '\\' ||
        static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      return false;
    }
  }
  return true;
}

// The size in bytes, or -1 when the file cannot be opened, which addMailGroups takes as "no
// mailbox to list".
int64_t fileSize(const std::string& path) {
  std::unique_ptr<File> file = File::open(path, "rb");
  return file != nullptr ? file->size() : -1;
}

}  // namespace

UsersMail::UsersMail(ReaderState& state, const std::string& folderName)
    : UsersMail(state, folderName, folderName) {}

UsersMail::UsersMail(ReaderState& state, const std::string& folderName, const std::string& fileBase)
    : NewsGroup(state, activeLine(folderName, fileBase), 0), folderName_(folderName) {
  // From here on findFolder can see the group, even before it is loaded or listed. The destructor
  // takes it out again, so the list holds no pointer to a deleted group.
  folderList().push_back(this);
}

UsersMail::~UsersMail() {
  auto& folders = folderList();
  folders.erase(std::remove(folders.begin(), folders.end(), this), folders.end());
}

bool UsersMail::isBoundary(std::string_view line) const {
  // Any line begins with the empty string, so an empty StartOfHeader is left out of the test;
  // otherwise every line would split a message.
  const std::string& start = state().settings().startOfHeader.value();
  return line.substr(0, kCtrlA4.size()) == kCtrlA4 ||
         (!start.empty() && line.substr(0, start.size()) == start);
}

// Works backwards from the end. For "Hi\r\n" followed by four Ctrl-A and "\r\n", the trailing line
// ends are dropped (end is 8), the line feed before is found at 3, and the result is 4.
int32_t UsersMail::endSeparator(std::string_view text) const {
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
  // Text that is empty or all line ends has no last line; leaving here also keeps end - 1 from
  // wrapping below.
  if (end == 0) return -1;
  std::size_t lineStart = text.rfind('\n', end - 1);
  lineStart = lineStart == std::string_view::npos ? 0 : lineStart + 1;
  if (!isBoundary(text.substr(lineStart, end - lineStart))) return -1;
  return static_cast<int32_t>(lineStart);
}

// A killed or deleted message keeps its index record until the purge, so it must be stepped over
// for message numbers to match the records.
bool UsersMail::skipsRecord(const IndexEntry& entry) const {
  return (entry.status & (kKilledFlag | kDeletedFlag)) != 0;
}

std::string UsersMail::indexDirectory() const { return state().settings().folders.value(); }

std::string UsersMail::filePath(std::string_view extension) const {
  if (extension.empty()) return state().settings().folders.path(file(), state().settings().mailExt.value());
  // Directory and name are joined as they are, so the directory text has to end in a slash.
  return indexDirectory() + file() + std::string(extension);
}

std::unique_ptr<ThreadList> UsersMail::createThreadList(Progress& progress) {
  TAVIK_TRACE("UsersMail::createThreadList", "tavmail");
  state().setDeletableGroup(this);
  return std::make_unique<ThreadList>(state(), *this, progress);
}

const std::string& UsersMail::startOfHeader() const { return state().settings().startOfHeader.value(); }

const NewsGroup& UsersMail::sourceEndTest() const {
  const NewsGroup* current = state().currentGroup();
  return current != nullptr ? *current : *this;
}

void UsersMail::messageAdded(bool markRead) {
  // The count grows before the flag is set, because high() has to name the new message and not the
  // one before it. The observer is told last, when count and flag agree.
  grow(count() + 1);
  if (markRead) setBits(high(), kReadFlag);
  state().observer().groupChanged(*this);
}

void UsersMail::writeReadListEntry(File&) {
  // Without a group list to ask, the purge is off and only the flags are saved.
  GroupList* groups = state().groupList();
  saveState(groups != nullptr && groups->purgeMail());
}

// The mailbox.

namespace {
bool g_forceInPlace = false;
}  // namespace

MyMail::MyMail(ReaderState& state) : UsersMail(state, state.settings().userId.value()) {}

void MyMail::forceInPlaceRewrite(bool force) { g_forceInPlace = force; }

// Worked out afresh on every call, so the index path follows the directory's present permissions,
// and forceInPlaceRewrite also moves the index path of a mailbox that already exists.
bool MyMail::rewritesInPlace() const {
  return g_forceInPlace || !directoryWritable(directoryOf(state().settings().mailboxPath()));
}

std::string MyMail::indexDirectory() const {
  if (rewritesInPlace()) return state().settings().baseDir.value();
  return directoryOf(state().settings().mailboxPath());
}

// The mail file's name comes from the setting, the others from the group's file base: with UserID
// "anna" the index is "anna.cdx", whatever the mailbox file is called.
std::string MyMail::filePath(std::string_view extension) const {
  if (extension.empty()) return state().settings().mailboxPath();
  return indexDirectory() + file() + std::string(extension);
}

// The group list's mail groups.

void addMailGroups(GroupList& groups, ReaderState& state) {
  TAVIK_TRACE("addMailGroups", "tavmail");
  const Settings& settings = state.settings();
  auto add = [&](UsersMail* mail, int64_t size) {
    // A group is loaded only once the list has accepted it.
    if (!groups.append(mail)) return;
    mail->load(size);
  };
  if (settings.userId.value().size() <= UsersMail::kMaxFolderName) {
    auto* mailbox = new MyMail(state);
    // A rewrite cut off half way must be finished before anything reads
    // the mailbox or writes new temporaries over what finishes it.
    const bool whole = mailbox->finishInterruptedPurge();
    if (!whole) alert("Mailbox locked\nTry again later");
    // A locked mailbox gets the same -1 as a missing one. Both end in the delete below, whose
    // destructor also takes the group off the folder list.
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
    // The name must be longer than the extension: that leaves at least one character for the
    // folder and keeps the subtraction below from wrapping.
    if (!entry.isRegular || entry.name.size() <= ext.size() || entry.name[0] == '.') continue;
    if (entry.name.compare(entry.name.size() - ext.size(), ext.size(), ext) != 0) continue;
    // The file's own name names the folder: a name cut or lower-cased
    // would name another file.
    std::string name = entry.name.substr(0, entry.name.size() - ext.size());
    // Such files are passed over, not renamed or cut: with the extension ".mbx", "old.work.mbx"
    // leaves "old.work", whose dot rules it out.
    if (name.size() > UsersMail::kMaxFolderName || !validFolderName(name)) continue;
    const std::string path = settings.folders.path(entry.name);
    // The mailbox may lie in the Folders directory itself; listed again as a folder, one file
    // would have two groups.
    if (path == mailboxPath) continue;
    add(new UsersMail(state, name), fileSize(path));
  }
}

UsersMail* findFolder(const std::string& name) {
  TAVIK_TRACE("findFolder", "tavmail");
  // The name is cut as folder names are, so "Correspondence" looks for "Mail-Correspo". The search
  // comes before the name check, so a mailbox whose UserID holds a dot is still found.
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
  if (!created.open(state.settings().folders.path(fileName, state.settings().mailExt.value()), "w",
                    "new folder")) {
    return nullptr;
  }
  created.close();
  auto* folder = new UsersMail(state, fileName);
  // The new group still has its 20 provisional flag bytes; loading with the size of the empty file
  // settles the real count.
  folder->load(0);
  GroupList& groups = *state.groupList();
  // Folders are listed after the mailbox and the other folders.
  int at = 0;
  while (at < groups.count() && dynamic_cast<UsersMail*>(groups.at(at)) != nullptr) ++at;
  if (!groups.insertAt(folder, at)) return nullptr;
  return folder;
}

}  // namespace tavik
