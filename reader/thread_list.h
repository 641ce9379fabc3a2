#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/collection.h"
#include "reader/list_model.h"
#include "reader/thread.h"

namespace tavik {

class NewsGroup;
class Progress;
class ReaderState;
class Settings;
struct IndexedArticle;

// Whether the ThreadBy setting asks for threads by References (else by
// subject fingerprint).
bool threadsByReferences(const Settings& settings);

using LCollectionThread = LCollectionOf<Thread>;

// The threads of one group, in the order of their first article in the
// group's index (no sorting). Owns its threads. The model of the "Thread
// List" window. With ThreadBy = References the articles linked by their
// References form a thread, in reply order (reply_threads.h).
class ThreadList : public ListModel {
 public:
  // Makes group the current group and reads its index (group.filePath
  // ".cdx"), one record per article low + 1 .. high, reporting progress as
  // "Loading articles". Fatal "Can't open index file %s" and "Index file %s
  // is corrupt" (short index) with the index path.
  ThreadList(ReaderState& state, NewsGroup& group, Progress& progress);
  ~ThreadList() override;
  ThreadList(const ThreadList&) = delete;
  ThreadList& operator=(const ThreadList&) = delete;

  NewsGroup& group() const { return group_; }
  ReaderState& state() const { return state_; }
  int32_t count() const { return threads_.count(); }
  Thread* at(int index) const { return threads_.at(index); }
  int indexOf(const Thread* thread) const { return threads_.indexOf(thread); }

  // The thread with this fingerprint, or nullptr.
  Thread* find(const HashString& fingerprint) const;
  // Puts article number into the thread of fingerprint, making the thread
  // (subject read from the group file) when there is none yet.
  void addArticle(int32_t number, const IndexEntry& entry, const HashString& fingerprint);

  // The first thread from index from on (from included; below 0 counts as 0)
  // that has unread articles and is not killed; -1 when there is none.
  int findNextWithUnread(int from) const;
  // The same from the selected thread (0 when none); selects what it found.
  // False, selection unchanged, when there is none.
  bool selectNextWithUnread();

  // The group's articles were all marked read (set) or unread.
  void groupMarked(bool set);
  // A thread's line changed.
  void changed() const;

  // ListModel.
  int itemCount() const override { return threads_.count(); }
  std::string itemText(int index) const override;
  int itemWidth(int index) const override;
  bool itemDisabled(int index) const override;

 private:
  Thread* makeThread(const IndexEntry& entry, const HashString& fingerprint);
  void addReplyThreads(const std::vector<IndexedArticle>& articles);
  // The whole Subject value of an article whose first line holds encoded
  // words or 8-bit text: read again at full length, with the folded lines
  // of encoded words.
  std::string subjectField(const IndexEntry& entry, const std::string& first);

  ReaderState& state_;
  NewsGroup& group_;
  LCollectionThread threads_;
  // Finding a thread must not scan all of them: a group of 30,000
  // articles would take 30,000 scans of up to 10,000 threads. The threads
  // by fingerprint key, open-addressed (a power of two of slots, at most
  // half of them used): a table of nodes costs a group of a million
  // articles a cache miss per article.
  struct Slot {
    uint64_t key = 0;
    Thread* thread = nullptr;  // nullptr: a free slot
  };
  std::size_t slotOf(uint64_t key) const;
  void remember(Thread* thread);
  std::vector<Slot> byFingerprint_;
  std::size_t remembered_ = 0;
};

}  // namespace tavik
