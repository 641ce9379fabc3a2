#include "reader/outgoing_mail_window.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "common/settings.h"
#include "common/trace_frame.h"
#include "platform/file.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "platform/terminal_keys.h"
#include "reader/alias_list.h"
#include "reader/command_levels.h"
#include "reader/compose.h"
#include "reader/editor_run.h"
#include "reader/header_dialog.h"
#include "message/header_fields.h"
#include "reader/mail_queue.h"
#include "message/message_writer.h"
#include "reader/reader_app.h"
#include "reader/recipient_list.h"
#include "ui/application.h"
#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/command.h"
#include "ui/event.h"

namespace tavik {
namespace {

OutgoingMailWindow* g_window = nullptr;

constexpr std::size_t kMaxWorkFile = 1 << 20;
constexpr std::size_t kMaxWorkLine = 1023;

// The entry number of a base name, -1 for a name that is none.
long entryNumber(const std::string& baseName) {
  if (baseName.empty() || baseName.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::strtol(baseName.c_str(), nullptr, 10);
}

// Takes the entry's work-file lock; shows why not when it cannot.
std::unique_ptr<FileLock> lockEntry(const Settings& settings, const std::string& baseName) {
  const std::string path = queuePath(settings, baseName + ".wrk");
  FileLock::Status status;
  int error = 0;
  std::unique_ptr<FileLock> lock = FileLock::tryLock(path, &status, &error);
  if (status == FileLock::Status::kBusy) {
    alert("This message is being sent\nTry again later");
  } else if (lock == nullptr) {
    alert("Can't open mail work file\n" + path + "\n" + errorText(error));
  }
  return lock;
}

void removeEntry(const Settings& settings, const std::string& baseName) {
  int error = 0;
  // The envelope first: the transport never finds one without its text.
  FileSystem::current().remove(queuePath(settings, baseName + ".wrk"), &error);
  FileSystem::current().remove(queuePath(settings, baseName + ".txt"), &error);
  // The transport's record of recipients already served goes with its entry.
  FileSystem::current().remove(queuePath(settings, baseName + ".snt"), &error);
}

// The recipients of a work file: every line after the host and sender.
RecipientList workRecipients(const std::string& work) {
  RecipientList recipients;
  std::size_t at = 0;
  int line = 0;
  while (at < work.size()) {
    std::size_t end = work.find('\n', at);
    if (end == std::string::npos) end = work.size();
    std::string text = work.substr(at, std::min(end - at, kMaxWorkLine));
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (++line > 2 && !text.empty()) recipients.push_back(text);
    at = end + 1;
  }
  return recipients;
}

class ListCommand : public Command {
 public:
  using Action = void (OutgoingMailList::*)();
  explicit ListCommand(Action action) : action_(action) {}
  int execute(const std::string&) override {
    if (g_window != nullptr && g_window->list().selectedMail() != nullptr) {
      (g_window->list().*action_)();
    }
    return 1;
  }
  Command* clone() const override { return new ListCommand(action_); }

 private:
  Action action_;
};

}  // namespace

OutgoingMailList::OutgoingMailList(const Settings& settings)
    : List(nullptr, "Outgoing Mail", kFrameSingle | kListTabStop), settings_(settings) {
  items = &mails_;
}

OutgoingMailList::~OutgoingMailList() { clear(); }

void OutgoingMailList::clear() {
  while (OutgoingMail* mail = mails_.removeFirst()) delete mail;
}

void OutgoingMailList::build() {
  TAVIK_TRACE("editMailQueue", "tavpost");
  clear();
  std::vector<DirectoryEntry> entries;
  FileSystem::current().listDirectory(settings_.mailQueue.value(), "*.wrk", &entries);
  std::vector<std::string> names;
  for (const DirectoryEntry& entry : entries) {
    if (!entry.isRegular) continue;
    std::string base = entry.name.substr(0, entry.name.find('.'));
    if (!base.empty()) names.push_back(base);
  }
  // Oldest first: the directory's own order means nothing on POSIX.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    long na = entryNumber(a), nb = entryNumber(b);
    if (na != nb) return na < nb;
    return a < b;
  });
  for (const std::string& base : names) {
    if (readQueued(settings_, base, false) < 0) continue;
    mails_.append(new OutgoingMail(base, queuedDisplayText()));
  }
  refresh();
}

OutgoingMail* OutgoingMailList::selectedMail() const {
  return selected >= 0 && selected < mails_.count() ? mails_.at(selected) : nullptr;
}

int OutgoingMailList::lockAndRead(std::unique_ptr<FileLock>& lock, std::string& baseName) {
  OutgoingMail* mail = selectedMail();
  if (mail == nullptr) return -1;
  baseName = mail->baseName;
  lock = lockEntry(settings_, baseName);
  if (lock == nullptr) return -1;
  return readQueued(settings_, baseName, true);
}

void OutgoingMailList::editQueuedText() {
  TAVIK_TRACE("editQueuedText", "tavpost");
  std::unique_ptr<FileLock> lock;
  std::string base;
  const int mode = lockAndRead(lock, base);
  if (mode < 0) return;
  std::unique_ptr<File> body = editFile(settings_, kPostFile) ? File::open(kPostFile, "r") : nullptr;
  if (body == nullptr) {
    alert(kNothingInPostFile);
    return;
  }
  const int lines = countBodyLines(*body);
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  // The entry's own number keeps the new identifier apart from every other
  // posting.
  const std::string id = postingMessageId(settings_, now, entryNumber(base));
  writeQueueFile(queuePath(settings_, base + ".txt"), "Mail text file", [&](File& out) {
    return writeMessage(*body, out, now, id, lines, mode, settings_);
  });
}

void OutgoingMailList::editQueuedHeader() {
  TAVIK_TRACE("editQueuedHeader", "tavpost");
  std::unique_ptr<FileLock> lock;
  std::string base;
  const int mode = lockAndRead(lock, base);
  if (mode < 0) return;
  setHeaderField(kCcField, "");
  setHeaderField(kBccField, "");
  if (!headerDialog(settings_, mode, false)) return;
  std::unique_ptr<File> body = File::open(kPostFile, "r");
  if (body == nullptr) {
    alert(kNothingInPostFile);
    return;
  }
  const int lines = countBodyLines(*body);
  std::string work;
  int error = 0;
  if (!lock->read(&work, kMaxWorkFile, &error)) {
    alert("Can't read mail work file\n" + queuePath(settings_, base + ".wrk") + "\n" +
          errorText(error));
    return;
  }
  RecipientList recipients = workRecipients(work);
  addRecipients(0, recipients, headerField(kCcField), readerAliases(), settings_);
  addRecipients(0, recipients, headerField(kBccField), readerAliases(), settings_);
  sortRecipients(recipients);
  if (!recipientsSafe(recipients)) return;
  // The new entry is complete before the old one goes.
  if (!queueMessage(settings_, mode, lines, recipients, *body)) return;
  removeEntry(settings_, base);
  lock.reset();
  build();
}

void OutgoingMailList::deleteQueued() {
  TAVIK_TRACE("deleteQueued", "tavpost");
  OutgoingMail* mail = selectedMail();
  if (mail == nullptr) return;
  if (!confirm("Delete item\n" + mail->text())) return;
  std::unique_ptr<FileLock> lock = lockEntry(settings_, mail->baseName);
  if (lock == nullptr) return;
  removeEntry(settings_, mail->baseName);
  lock.reset();
  mails_.remove(mail);
  delete mail;
  refresh();
}

OutgoingMailWindow::OutgoingMailWindow(OutgoingMailList* list)
    : FramedWindow(
          new VCluster(
              {list,
               new HCluster({new FramedButton("F2=Edit Text",
                                              new ListCommand(&OutgoingMailList::editQueuedText), kKeyF2),
                             new FramedButton("F3=Edit Header",
                                              new ListCommand(&OutgoingMailList::editQueuedHeader), kKeyF3),
                             new FramedButton("Del=Delete",
                                              new ListCommand(&OutgoingMailList::deleteQueued), kKeyDel),
                             new FramedButton("Esc=Cancel", nullptr, kKeyEsc, FramedButton::kCancel)},
                            "HCluster", kAlignLeft | kAlignTop)},
              "VCluster", kAlignHExpand | kAlignVExpand),
          "Outgoing Mail"),
      list_(list) {
  g_window = this;
}

OutgoingMailWindow::~OutgoingMailWindow() {
  if (g_window == this) g_window = nullptr;
}

OutgoingMailWindow* outgoingMailWindow() { return g_window; }

void openOutgoingMail(const Settings& settings) {
  if (application == nullptr) return;
  if (g_window != nullptr) {
    Window* old = g_window;
    g_window = nullptr;
    application->remove(old);
    post(new CloseWindowCommand(old));
  }
  OutgoingMailList* list = new OutgoingMailList(settings);
  list->build();
  if (list->count() == 0) {
    delete list;
    alert("There are no messages in the queue");
    return;
  }
  application->add(new OutgoingMailWindow(list));
}

}  // namespace tavik
