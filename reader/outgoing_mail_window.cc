/*
 * Shows the queued outgoing mail in a window where the user can edit an entry's text, edit its
 * header or delete it. openOutgoingMail builds the list from the queue and adds a window when
 * there is something to show; the button commands reach the list through g_window. Each action
 * takes the entry's lock before it changes the queue. Editing the text writes the entry's text
 * file under the same base name, while editing the header queues a new entry and then removes the
 * old one.
 */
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
#include "message/message_writer.h"
#include "queue/queue_entry.h"
#include "reader/post_file.h"
#include "reader/posting_queue.h"
#include "reader/reader_app.h"
#include "reader/recipient_list.h"
#include "ui/application.h"
#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/command.h"
#include "ui/event.h"

namespace tavik {
namespace {

// The window whose list the button commands act on, null when there is none. The window's
// constructor sets it; it does not own the window.
OutgoingMailWindow* g_window = nullptr;

// Limit for reading a work file into memory: 1 << 20 is 1048576 bytes.
constexpr std::size_t kMaxWorkFile = 1 << 20;

// The entry number of a base name, -1 for a name that is none.
long entryNumber(const std::string& baseName) {
  // Every character must be a digit: "0017" gives 17, while "17a" and "-3", which strtol alone
  // would turn into 17 and -3, give -1.
  if (baseName.empty() || baseName.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::strtol(baseName.c_str(), nullptr, 10);
}

// Takes the entry's work-file lock; shows why not when it cannot.
std::unique_ptr<FileLock> lockEntry(const Settings& settings, const std::string& baseName) {
  FileLock::Status status;
  int error = 0;
  std::unique_ptr<FileLock> lock = lockQueueEntry(settings.mailQueue.value(), baseName, &status, &error);
  if (status == FileLock::Status::kBusy) {
    alert("This message is being sent\nTry again later");
  } else if (lock == nullptr) {
    alert("Can't open mail work file\n" + queuePath(settings, baseName + ".wrk") + "\n" + errorText(error));
  }
  return lock;
}

void removeEntry(const Settings& settings, const std::string& baseName) {
  std::string why;
  removeQueueEntry(settings.mailQueue.value(), baseName, &why);
}

// Runs one list action. The list is looked up when the command executes, so the copies made by
// clone hold no list pointer that could go stale. Without a window or a selected entry it does
// nothing.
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
  // Set in the body because the base class is constructed before mails_ exists.
  items = &mails_;
}

OutgoingMailList::~OutgoingMailList() { clear(); }

// The list owns its OutgoingMail objects, so they are deleted here as they are taken out; pointers
// from selectedMail are invalid afterwards.
void OutgoingMailList::clear() {
  while (OutgoingMail* mail = mails_.removeFirst()) delete mail;
}

void OutgoingMailList::build() {
  TAVIK_TRACE("editMailQueue", "tavpost");
  clear();
  const std::vector<std::string> names = queueEntries(settings_.mailQueue.value());
  for (const std::string& base : names) {
    // An entry that cannot be read is left out of the list. queuedDisplayText takes no argument
    // and describes the entry just read, so it has to follow this call directly.
    if (readQueued(settings_, base, false) < 0) continue;
    mails_.append(new OutgoingMail(base, queuedDisplayText()));
  }
  refresh();
}

OutgoingMail* OutgoingMailList::selectedMail() const {
  return selected >= 0 && selected < mails_.count() ? mails_.at(selected) : nullptr;
}

// Returns the mode of the selected entry, or a negative number when nothing is selected, the lock
// is not had or the read fails. The lock is taken before reading and handed to the caller, who
// keeps it for the whole edit. The base name is copied, so it outlives the list item.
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
  // Declared before the lock, so on every return the lock is released first and the composition is
  // destroyed after it.
  Composition composition(settings_);
  std::unique_ptr<FileLock> lock;
  std::string base;
  const int mode = lockAndRead(lock, base);
  if (mode < 0) return;
  if (!editForSending(settings_, currentPostFile())) return;
  std::unique_ptr<File> body = File::open(currentPostFile(), "r");
  if (body == nullptr) {
    alert(kNothingInPostFile);
    return;
  }
  const int lines = countBodyLines(*body);
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  // The entry's own number keeps the new identifier apart from every other
  // posting.
  const std::string id = postingMessageId(settings_, now, entryNumber(base));
  std::string failure;
  // The text file is written while the lock is still held; the recipients in the work file stay as
  // they are.
  if (!writeQueueFile(queuePath(settings_, base + ".txt"), "Mail text file", [&](File& out) {
        return writeMessage(*body, out, now, id, lines, mode, settings_);
      }, &failure)) {
    alert(failure);
    return;
  }
  composition.queued();
}

void OutgoingMailList::editQueuedHeader() {
  TAVIK_TRACE("editQueuedHeader", "tavpost");
  Composition composition(settings_);
  std::unique_ptr<FileLock> lock;
  std::string base;
  const int mode = lockAndRead(lock, base);
  if (mode < 0) return;
  // The envelope already holds the recipients from the first posting. Emptying Cc and Bcc means
  // that what these fields contain after the dialog is what gets added to them below.
  setHeaderField(kCcField, "");
  setHeaderField(kBccField, "");
  if (!headerDialog(settings_, mode, false)) return;
  std::unique_ptr<File> body = File::open(currentPostFile(), "r");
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
  WorkFile envelope;
  parseWorkFile(work, &envelope);
  // Starts from the stored recipients: with three in the work file and one new Cc address, the new
  // entry is addressed to the three as well.
  RecipientList recipients = envelope.recipients;
  addRecipients(0, recipients, headerField(kCcField), readerAliases(), settings_);
  addRecipients(0, recipients, headerField(kBccField), readerAliases(), settings_);
  sortRecipients(recipients);
  if (!recipientsSafe(recipients)) return;
  expandHeaderAliases(mode);
  // The new entry is complete before the old one goes.
  if (!queuePosting(settings_, mode, lines, recipients, *body)) return;
  composition.queued();
  // Removed before the lock is released, so nobody else can lock the old entry while both it and
  // its replacement are queued.
  removeEntry(settings_, base);
  lock.reset();
  // The edited message now has a new entry, so the list is read afresh from the queue.
  build();
}

void OutgoingMailList::deleteQueued() {
  TAVIK_TRACE("deleteQueued", "tavpost");
  OutgoingMail* mail = selectedMail();
  if (mail == nullptr) return;
  if (!confirm("Delete item\n" + mail->text())) return;
  // Locked after the question is answered, so an open dialog does not hold up the entry.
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
  // From here on the button commands find this window's list.
  g_window = this;
}

OutgoingMailWindow::~OutgoingMailWindow() {
  // A newer window may have taken over g_window by the time this one is destroyed; its pointer
  // must stay.
  if (g_window == this) g_window = nullptr;
}

OutgoingMailWindow* outgoingMailWindow() { return g_window; }

void openOutgoingMail(const Settings& settings) {
  if (application == nullptr) return;
  if (g_window != nullptr) {
    Window* old = g_window;
    // Cleared first, so the commands no longer reach the old window, whose closing is left to the
    // posted command.
    g_window = nullptr;
    application->remove(old);
    post(new CloseWindowCommand(old));
  }
  OutgoingMailList* list = new OutgoingMailList(settings);
  list->build();
  // Also true when entries exist but none could be read. No window has taken the list yet, so it
  // is deleted here.
  if (list->count() == 0) {
    delete list;
    alert("There are no messages in the queue");
    return;
  }
  application->add(new OutgoingMailWindow(list));
}

}  // namespace tavik
