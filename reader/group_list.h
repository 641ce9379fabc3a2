#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/collection.h"
#include "reader/list_model.h"
#include "reader/news_group.h"

namespace tavik {

class ReaderState;

using LCollectionNewsGroup = LCollectionOf<NewsGroup>;

// Every group the reader shows, in screen order: the user's mailbox, the
// mail folders, then one NewsGroup per active-file line in file order. Owns
// its groups. This is the model of the "News Groups" list window.
class GroupList : public ListModel {
 public:
  // Adds the mailbox and folder groups (they come first in the list).
  using MailGroupSource = std::function<void(GroupList&)>;

  explicit GroupList(ReaderState& state);
  ~GroupList() override;
  GroupList(const GroupList&) = delete;
  GroupList& operator=(const GroupList&) = delete;

  // Start-up: mailGroups (by default the mailbox and the folders, see
  // addMailGroups) adds the mail groups, then every line
  // of BaseDir + "active" becomes a group (lines of at most 1024 bytes; a
  // line beginning with NUL is skipped, one beginning with Ctrl-Z ends the
  // file), then the read list is read. Fatal "cannot open %s" when the
  // active file cannot be opened, and the fatal messages of NewsGroup.
  void load(const MailGroupSource& mailGroups = {});

  int32_t count() const { return groups_.count(); }
  NewsGroup* at(int index) const { return groups_.at(index); }
  int indexOf(const NewsGroup* group) const { return groups_.indexOf(group); }
  // Takes ownership. Inserting keeps the selection on the group that was
  // selected before. False when the list is full (the group is not taken).
  bool append(NewsGroup* group);
  bool insertAt(NewsGroup* group, int index);

  // The first group whose name equals name exactly; nullptr if none.
  NewsGroup* find(std::string_view name) const;

  // BaseDir + UserID + ".nrc".
  std::string readListPath() const;
  // Sets the read bit of every article the read list names and marks the
  // groups named unmodified. A missing file is no error. Each line of the
  // file is one entry, a line ending in a backslash continues on the next;
  // the entry of a group not in the list is skipped, numbers outside a
  // group's range are ignored.
  void readReadList();
  // Writes every group's entry to BaseDir + "tavik.tmp" and puts it in place
  // of the read list; the mail groups save their state instead, purging
  // the messages marked deleted or killed when purgeMail is set. Fatal
  // "Cannot create %s" when the temporary file cannot be created. Returns
  // the alert to show ("Out of disk space writing read list", the old read
  // list kept), or an empty text.
  std::string writeReadList(bool purgeMail = false);
  // While writeReadList runs: whether mail is purged.
  bool purgeMail() const { return purgeMail_; }

  // ListModel.
  int itemCount() const override { return groups_.count(); }
  std::string itemText(int index) const override;
  int itemWidth(int index) const override;

 private:
  void readEntry(std::string_view entry);

  ReaderState& state_;
  LCollectionNewsGroup groups_;
  bool purgeMail_ = false;
};

}  // namespace tavik
