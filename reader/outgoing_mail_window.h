#pragma once

#include <memory>
#include <string>

#include "common/collection.h"
#include "ui/framed_window.h"
#include "ui/list.h"
#include "ui/list_item.h"

namespace tavik {

class FileLock;
class Settings;

// One queued message: its base file name ("12" for 12.txt and 12.wrk) and
// the line the list shows.
class OutgoingMail : public TextItem {
 public:
  OutgoingMail(std::string baseName, std::string displayText)
      : TextItem(std::move(displayText)), baseName(std::move(baseName)) {}
  const std::string baseName;
};

// The queue's entries (owned), oldest first.
class OutgoingMailList : public List {
 public:
  explicit OutgoingMailList(const Settings& settings);
  ~OutgoingMailList() override;

  // Rebuilds the items from the ".wrk" files of the queue directory; an
  // entry whose text cannot be read is shown as such and left out.
  void build();
  OutgoingMail* selectedMail() const;

  // The buttons' actions on the selected entry; each changes an entry only
  // while it holds the entry's work-file lock, and refuses an entry the
  // transport is sending.
  void editQueuedText();
  void editQueuedHeader();
  void deleteQueued();

 private:
  void clear();
  // Locks the selected entry and reads it back, its body into post.tmp:
  // its mode, or -1 (shown why) with nothing to change.
  int lockAndRead(std::unique_ptr<FileLock>& lock, std::string& baseName);

  const Settings& settings_;
  LCollectionOf<OutgoingMail> mails_;
};

// The "Outgoing Mail" window: the list and "F2=Edit Text", "F3=Edit
// Header", "Del=Delete", "Esc=Cancel". An ordinary window, not modal.
class OutgoingMailWindow : public FramedWindow {
 public:
  OutgoingMailWindow(OutgoingMailList* list);
  ~OutgoingMailWindow() override;
  OutgoingMailList& list() const { return *list_; }

 private:
  OutgoingMailList* list_;
};

// The one open window, or null.
OutgoingMailWindow* outgoingMailWindow();

// editMailQueue: "There are no messages in the queue", or the window.
void openOutgoingMail(const Settings& settings);

}  // namespace tavik
