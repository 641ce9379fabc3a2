#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/hash_string.h"
#include "common/protected.h"
#include "newsbase/index_entry.h"

namespace tavik {

class ThreadList;

// One article of a thread: its index record (the place of its text in the
// group file; the fingerprint is the thread's) and its article number.
struct ArticleRef {
  IndexEntry entry;
  int32_t number = 0;
};

// The articles of one group whose subjects have one fingerprint, in index
// order. Belongs to a ThreadList and lives as long as it; its operations
// work on the list's group.
class Thread : public Protected {
 public:
  static constexpr int kMaxSubject = 60;

  // subject (UTF-8) is cut to kMaxSubject cells; killed says whether the
  // fingerprint is in the kill list.
  Thread(ThreadList& list, std::string_view subject, const HashString& fingerprint, bool killed);

  ThreadList& list() const { return list_; }
  const std::string& subject() const { return subject_; }
  const HashString& fingerprint() const { return fingerprint_; }
  int32_t count() const { return static_cast<int32_t>(articles_.size()); }
  const ArticleRef& article(int index) const { return articles_[static_cast<std::size_t>(index)]; }
  const std::vector<ArticleRef>& articles() const { return articles_; }
  int32_t unread() const { return unread_; }
  // The index of the article last opened.
  int32_t current() const { return current_; }
  void setCurrent(int32_t index) { current_ = index; }
  bool killed() const { return killed_ != 0; }

  // Appends article number with its record; a killed thread marks it
  // killed (bit 2) in the group. Counts it unread when its read bit is clear.
  // False only when memory runs out.
  bool add(int32_t number, const IndexEntry& entry);

  // Set or clear bits on every article; with the read bit unread becomes 0
  // (set) or count() (clear). Redraws the thread list.
  void setBits(uint8_t bits);
  void clearBits(uint8_t bits);
  // Kill: the fingerprint goes into the kill list and bit 2 onto every
  // article (unread stays). Revive undoes it. Both do nothing when the thread
  // is already in that state.
  void kill();
  void revive();

  // The first article with a clear read bit, searching from index 0 or from
  // current() + 1; -1 when there is none.
  int firstUnread(bool fromStart) const;

  // Keep unread in step with one article's read bit changing elsewhere
  // (the article view's setStatus).
  void articleRead() { --unread_; }
  void articleUnread() { ++unread_; }
  // All articles marked read (0) or unread (count()) at once.
  void setUnread(int32_t unread) { unread_ = unread; }

  // The thread's line in the thread list and the width it asks for.
  std::string listLine() const;
  int lineWidth() const;

 private:
  ThreadList& list_;
  std::vector<ArticleRef> articles_;
  int32_t unread_ = 0;
  int32_t current_ = 0;
  int16_t killed_ = 0;
  std::string subject_;
  // The subject's width in cells, fixed with it: list windows ask for the
  // width of every line each time they are laid out.
  int subjectCells_ = 0;
  HashString fingerprint_;
};

}  // namespace tavik
