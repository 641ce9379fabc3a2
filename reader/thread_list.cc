#include "reader/thread_list.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "common/fatal.h"
#include "common/parse_line.h"
#include "common/settings.h"
#include "common/trace_frame.h"
#include "platform/file.h"
#include "reader/kill_list.h"
#include "message/mime_message.h"
#include "reader/model_observer.h"
#include "reader/news_group.h"
#include "reader/progress.h"
#include "reader/reader_state.h"
#include "reader/reply_threads.h"

namespace tavik {
namespace {

constexpr std::size_t kSubjectLine = 80;
constexpr std::size_t kLongSubjectLine = 998;
constexpr int kMaxFolds = 8;
// Index records are read this many at a time.
constexpr std::size_t kRecordsPerRead = 1024;

std::string_view skipBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

bool needsDecoding(std::string_view subject) {
  if (subject.find("=?") != std::string_view::npos) return true;
  for (char c : subject) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

}  // namespace

ThreadList::ThreadList(ReaderState& state, NewsGroup& group, Progress& progress)
    : state_(state), group_(group) {
  TAVIK_TRACE("ThreadList::ThreadList", "tavgroup");
  const std::string indexPath = group.filePath(".cdx");
  std::unique_ptr<File> index = File::open(indexPath, "rb");
  if (index == nullptr) fatal("Can't open index file " + indexPath);

  // 64-bit numbers: a group may end at the largest article number.
  const int64_t first = int64_t{group.low()} + 1;
  progress.start("Loading articles", static_cast<int32_t>(group.high() - first));
  state.setCurrentGroup(&group);

  // Threads by References are made once every record is in.
  const bool byReferences = threadsByReferences(state.settings());
  std::vector<IndexedArticle> indexed;
  if (byReferences) indexed.reserve(static_cast<std::size_t>(group.count()));
  std::vector<uint8_t> records(kRecordsPerRead * IndexEntry::kBytes);
  int64_t number = first;
  while (number <= group.high()) {
    const std::size_t want =
        std::min<std::size_t>(kRecordsPerRead, static_cast<std::size_t>(group.high() - number + 1));
    const std::size_t got = index->read(records.data(), want * IndexEntry::kBytes);
    if (got != want * IndexEntry::kBytes) fatal("Index file " + indexPath + " is corrupt");
    for (std::size_t i = 0; i < want; ++i) {
      const uint8_t* record = records.data() + i * IndexEntry::kBytes;
      const IndexEntry entry = IndexEntry::decodeHead(record);
      // A mail index keeps the records of messages left for the purge.
      if (group.skipsRecord(entry)) continue;
      progress.advance(static_cast<int32_t>(number - first));
      const HashString fingerprint = HashString::decode(record + IndexEntry::kHeadBytes);
      if (byReferences) {
        indexed.push_back(IndexedArticle{static_cast<int32_t>(number), entry, fingerprint});
      } else {
        addArticle(static_cast<int32_t>(number), entry, fingerprint);
      }
      ++number;
    }
  }
  if (byReferences) addReplyThreads(indexed);
  progress.finish();
}

bool threadsByReferences(const Settings& settings) {
  return startsWithNoCase(settings.threadBy.value(), "References");
}

void ThreadList::addReplyThreads(const std::vector<IndexedArticle>& articles) {
  for (const ReplyThread& reply : threadByReferences(group_, articles)) {
    const IndexedArticle& first = articles[reply.first];
    // The fingerprint of the root's subject names the thread, as for
    // subject threads: it is what Kill stores.
    Thread* thread = find(first.fingerprint);
    if (thread == nullptr) thread = makeThread(first.entry, first.fingerprint);
    for (std::size_t i : reply.articles) {
      if (!thread->add(articles[i].number, articles[i].entry)) fatal("Out of memory");
    }
  }
}

ThreadList::~ThreadList() { threads_.deleteAll(); }

std::size_t ThreadList::slotOf(uint64_t key) const {
  // The fingerprint's halves come from the subject's letters: mixed, so
  // that the low bits that pick a slot depend on all of them.
  const std::size_t mask = byFingerprint_.size() - 1;
  std::size_t at = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & mask;
  while (byFingerprint_[at].thread != nullptr && byFingerprint_[at].key != key) at = (at + 1) & mask;
  return at;
}

void ThreadList::remember(Thread* thread) {
  if ((remembered_ + 1) * 2 > byFingerprint_.size()) {
    std::vector<Slot> old(std::max<std::size_t>(byFingerprint_.size() * 2, 1024));
    old.swap(byFingerprint_);
    for (const Slot& kept : old) {
      if (kept.thread != nullptr) byFingerprint_[slotOf(kept.key)] = kept;
    }
  }
  const uint64_t key = thread->fingerprint().key();
  Slot& slot = byFingerprint_[slotOf(key)];
  // The first thread of a fingerprint keeps it.
  if (slot.thread != nullptr) return;
  slot = Slot{key, thread};
  ++remembered_;
}

Thread* ThreadList::find(const HashString& fingerprint) const {
  if (byFingerprint_.empty()) return nullptr;
  return byFingerprint_[slotOf(fingerprint.key())].thread;
}

void ThreadList::addArticle(int32_t number, const IndexEntry& entry, const HashString& fingerprint) {
  Thread* thread = find(fingerprint);
  if (thread == nullptr) thread = makeThread(entry, fingerprint);
  if (!thread->add(number, entry)) fatal("Out of memory");
}

Thread* ThreadList::makeThread(const IndexEntry& entry, const HashString& fingerprint) {
  std::string line;
  if (entry.subjectPos != 0) {
    if (!group_.readLine(static_cast<int64_t>(entry.offset) + entry.subjectPos, kSubjectLine, &line)) {
      line.clear();
    }
  }
  std::string_view subject = skipBlanks(line);
  if (startsWithNoCase(subject, "Re:")) subject = skipBlanks(subject.substr(3));
  // Shown decoded (encoded words, 8-bit text); the fingerprint stays that
  // of the stored bytes.
  std::string shown;
  if (needsDecoding(subject)) {
    shown = decodeHeaderText(subjectField(entry, line), state_.settings().unlabelledCharset.value());
    subject = skipBlanks(shown);
    if (startsWithNoCase(subject, "Re:")) subject = skipBlanks(subject.substr(3));
  }
  // The thread keeps the index's fingerprint, the one every later article
  // of the subject is looked up by; one made from the text read here could
  // differ (the index saw at most 60 characters with the "Re:") and would
  // split the subject into a thread per article.
  auto* thread = new Thread(*this, subject, fingerprint, state_.killList().contains(fingerprint));
  if (threads_.append(thread) == nullptr) fatal("Out of memory");
  remember(thread);
  return thread;
}

std::string ThreadList::subjectField(const IndexEntry& entry, const std::string& first) {
  // Encoded words may run past the first 80 bytes and over folded lines,
  // and 80 bytes may end inside a UTF-8 character.
  std::string field = first;
  std::string line;
  if (!group_.readLine(static_cast<int64_t>(entry.offset) + entry.subjectPos, kLongSubjectLine, &line)) {
    return field;
  }
  field = line;
  if (first.find("=?") == std::string::npos) return field;
  for (int folds = 0; folds < kMaxFolds && group_.readLine(-1, kLongSubjectLine, &line); ++folds) {
    if (line.empty() || (line[0] != ' ' && line[0] != '\t')) break;
    field += line;
  }
  return field;
}

int ThreadList::findNextWithUnread(int from) const {
  for (int i = from < 0 ? 0 : from; i < threads_.count(); ++i) {
    const Thread* thread = threads_.at(i);
    if (thread->unread() != 0 && !thread->killed()) return i;
  }
  return -1;
}

bool ThreadList::selectNextWithUnread() {
  TAVIK_TRACE("ThreadList::selectNextWithUnread", "tavgroup");
  int found = findNextWithUnread(selected() < 0 ? 0 : selected());
  return found >= 0 && select(found);
}

void ThreadList::groupMarked(bool set) {
  for (int i = 0; i < threads_.count(); ++i) {
    Thread* thread = threads_.at(i);
    thread->setUnread(set ? 0 : thread->count());
  }
  changed();
}

void ThreadList::changed() const { state_.observer().threadListChanged(*this); }

std::string ThreadList::itemText(int index) const {
  const Thread* thread = at(index);
  return thread != nullptr ? thread->listLine() : std::string();
}

int ThreadList::itemWidth(int index) const {
  const Thread* thread = at(index);
  return thread != nullptr ? thread->lineWidth() : 0;
}

bool ThreadList::itemDisabled(int index) const {
  const Thread* thread = at(index);
  return thread != nullptr && thread->killed();
}

}  // namespace tavik
