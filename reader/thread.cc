/*
 * Keeps a thread's unread count in step with the read flags its group holds. Marking changes the
 * flags article by article, then resets the count and reports the change to the owning list.
 * Killing and reviving update the kill list and the thread's own mark first, then use the same
 * marking.
 */
#include "reader/thread.h"

#include "common/trace_frame.h"
#include "common/unicode_text.h"
#include "reader/kill_list.h"
#include "reader/list_model.h"
#include "reader/news_group.h"
#include "reader/reader_state.h"
#include "reader/thread_list.h"

namespace tavik {

// The width is measured from the cut subject_, so subject_ must stay declared before
// subjectCells_.
Thread::Thread(ThreadList& list, std::string_view subject, const HashString& fingerprint, bool killed)
    : list_(list),
      killed_(killed ? 1 : 0),
      subject_(cutToCells(subject, kMaxSubject)),
      subjectCells_(textCells(subject_)),
      fingerprint_(fingerprint) {}

bool Thread::add(int32_t number, const IndexEntry& entry) {
  // count() casts the size to int32_t.
  if (articles_.size() >= static_cast<std::size_t>(INT32_MAX)) return false;
  NewsGroup& group = list_.group();
  if (killed_) group.setBits(number, kKilledFlag);
  articles_.push_back(ArticleRef{entry, number});
  if (!(group.flags(number) & kReadFlag)) ++unread_;
  return true;
}

void Thread::setBits(uint8_t bits) {
  TAVIK_TRACE("Thread::setBits", "tavgroup");
  NewsGroup& group = list_.group();
  for (const ArticleRef& article : articles_) group.setBits(article.number, bits);
  // Set outright, not counted down: some articles may already have been read.
  if (bits & kReadFlag) unread_ = 0;
  list_.changed();
}

void Thread::clearBits(uint8_t bits) {
  TAVIK_TRACE("Thread::clearBits", "tavgroup");
  NewsGroup& group = list_.group();
  for (const ArticleRef& article : articles_) group.clearBits(article.number, bits);
  if (bits & kReadFlag) unread_ = count();
  list_.changed();
}

void Thread::kill() {
  TAVIK_TRACE("Thread::kill", "tavgroup");
  if (killed_) return;
  list_.state().killList().add(fingerprint_);
  // Must precede setBits, which announces the change: itemDisabled reads this mark.
  killed_ = 1;
  setBits(kKilledFlag);
}

void Thread::revive() {
  TAVIK_TRACE("Thread::revive", "tavgroup");
  if (!killed_) return;
  list_.state().killList().remove(fingerprint_);
  killed_ = 0;
  clearBits(kKilledFlag);
}

int Thread::firstUnread(bool fromStart) const {
  TAVIK_TRACE("Thread::firstUnread", "tavgroup");
  const NewsGroup& group = list_.group();
  // With current_ 2 of 5 articles, this tries 3 and 4, without wrapping to 0.
  for (int i = fromStart ? 0 : current_ + 1; i < count(); ++i) {
    if (!(group.flags(article(i).number) & kReadFlag)) return i;
  }
  return -1;
}

int Thread::lineWidth() const { return subjectCells_ + 10; }

std::string Thread::listLine() const { return formatListLine(unread_, count(), subject_); }

}  // namespace tavik
