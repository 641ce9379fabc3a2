#include "reader/text_search.h"

#include <algorithm>
#include <vector>

#include "common/trace_frame.h"
#include "reader/article_text.h"
#include "reader/memory_reserve.h"
#include "reader/news_group.h"
#include "reader/thread.h"
#include "reader/thread_list.h"

namespace tavik {

namespace {

constexpr int32_t kChunkBytes = 16384;

int64_t extentLength(const NewsGroup& group, const IndexEntry& entry) { return group.articleLength(entry); }

// The articles of a thread list by their place in the group file, so that
// a hit is placed without scanning every article. The first holder in list
// order still wins should extents overlap (a damaged index): the backward
// walk stops only where no earlier extent reaches the position.
class ArticleExtents {
 public:
  explicit ArticleExtents(const ThreadList& list) {
    int order = 0;
    for (int t = 0; t < list.count(); ++t) {
      Thread* thread = list.at(t);
      for (int a = 0; a < thread->count(); ++a) {
        const IndexEntry& entry = thread->article(a).entry;
        extents_.push_back({entry.offset, entry.offset + extentLength(list.group(), entry), order++, thread, a});
      }
    }
    std::sort(extents_.begin(), extents_.end(), [](const Extent& x, const Extent& y) {
      return x.offset != y.offset ? x.offset < y.offset : x.order < y.order;
    });
    reach_.resize(extents_.size());
    int64_t reach = INT64_MIN;
    for (std::size_t i = 0; i < extents_.size(); ++i) {
      reach = std::max(reach, extents_[i].end);
      reach_[i] = reach;
    }
  }

  // The holder of position, or false.
  bool find(int64_t position, Thread** thread, int* article) const {
    auto after = std::upper_bound(extents_.begin(), extents_.end(), position,
                                  [](int64_t pos, const Extent& e) { return pos < e.offset; });
    const Extent* best = nullptr;
    for (std::size_t i = static_cast<std::size_t>(after - extents_.begin()); i-- > 0;) {
      if (reach_[i] <= position) break;
      const Extent& e = extents_[i];
      if (position < e.end && (best == nullptr || e.order < best->order)) best = &e;
    }
    if (best == nullptr) return false;
    *thread = best->thread;
    *article = best->article;
    return true;
  }

 private:
  struct Extent {
    int64_t offset;
    int64_t end;
    int order;
    Thread* thread;
    int article;
  };
  std::vector<Extent> extents_;
  std::vector<int64_t> reach_;  // largest end among extents_[0 .. i]
};

}  // namespace

std::string_view notFoundMessage(SearchScope scope) {
  switch (scope) {
    case kArticleScope:
      return kTextNotFound;
    case kThreadScope:
      return kTextNotFoundInThread;
    case kGroupScope:
      break;
  }
  return kTextNotFoundInGroup;
}

int findInArticle(const ArticleText& article, int after, const SearchPattern& pattern) {
  TAVIK_TRACE("findInArticle", "tavik");
  if (pattern.empty()) return -1;
  for (int i = std::max(after + 1, 0); i < article.lineCount(); ++i) {
    if (pattern.matches(article.lineText(i))) return i;
  }
  return -1;
}

int threadSearchStart(const Thread& thread, const ArticleText* shown) {
  // Another thread's article says nothing about where to go on in this one:
  // its current index may never have been shown.
  if (shown == nullptr || &shown->thread() != &thread) return 0;
  return thread.current() + 1;
}

ThreadSearchResult findInThread(NewsGroup& group, const Thread& thread, int start,
                                const SearchPattern& pattern) {
  TAVIK_TRACE("threadSearch", "tavik");
  ThreadSearchResult result;
  if (pattern.empty()) return result;
  start = std::max(start, 0);
  int64_t longest = 0;
  for (int i = start; i < thread.count(); ++i) longest = std::max(longest, extentLength(group, thread.article(i).entry));
  if (longest == 0) return result;
  std::size_t size = static_cast<std::size_t>(std::min<int64_t>(longest, kChunkBytes));
  TextBlock buffer = allocateBuffer(&size, false, &result.alert);
  if (buffer == nullptr) return result;

  const int32_t overlap = pattern.length() - 1;
  for (int i = start; i < thread.count(); ++i) {
    const IndexEntry& entry = thread.article(i).entry;
    int64_t offset = entry.offset;
    int64_t remaining = extentLength(group, entry);
    while (remaining > 0) {
      const int32_t chunk = static_cast<int32_t>(std::min<int64_t>(remaining, static_cast<int64_t>(size)));
      const int32_t got = group.readText(offset, chunk, buffer.get());
      if (pattern.search(buffer.get(), static_cast<std::size_t>(got)) != nullptr) {
        result.article = i;
        return result;
      }
      // A chunk no longer than the overlap could not move on; with the
      // smallest buffer (4096) and the longest pattern (60) it never is.
      if (chunk >= remaining || got < chunk || chunk <= overlap) break;
      offset += chunk - overlap;
      remaining -= chunk - overlap;
    }
  }
  return result;
}

GroupSearchStart groupSearchStart(const NewsGroup& group, const ArticleText* shown) {
  GroupSearchStart start;
  // An article of another group gives no place in this group's file.
  if (shown == nullptr || &shown->group() != &group) return start;
  const ArticleRef& article = shown->article();
  if (article.number >= group.high()) {
    start.failAtOnce = true;
    return start;
  }
  start.position = static_cast<int64_t>(article.entry.offset) + extentLength(group, article.entry);
  return start;
}

GroupSearchResult findInGroup(const ThreadList& list, int64_t position, const SearchPattern& pattern) {
  TAVIK_TRACE("groupSearch", "tavik");
  GroupSearchResult result;
  if (pattern.empty()) return result;
  std::size_t size = kChunkBytes;
  TextBlock buffer = allocateBuffer(&size, false, &result.alert);
  if (buffer == nullptr) return result;
  NewsGroup& group = list.group();
  // Made at the first hit: most searches of a large group never need it,
  // and a hit in every separator must not mean a scan of every article.
  std::unique_ptr<ArticleExtents> extents;
  const int32_t overlap = pattern.length() - 1;
  for (;;) {
    const int32_t got = group.readText(position, static_cast<int32_t>(size), buffer.get());
    if (got <= 0) return result;
    const char* from = buffer.get();
    const char* end = buffer.get() + got;
    while (const char* hit = pattern.search(from, static_cast<std::size_t>(end - from))) {
      if (extents == nullptr) extents = std::make_unique<ArticleExtents>(list);
      if (extents->find(position + (hit - buffer.get()), &result.thread, &result.article)) return result;
      from = hit + 1;
    }
    if (static_cast<std::size_t>(got) < size || got <= overlap) return result;
    position += got - overlap;
  }
}

ContinuePlan planContinueSearch(SearchScope scope, bool threadSelected, bool groupSelected) {
  ContinuePlan plan;
  switch (scope) {
    case kArticleScope:
      return plan;
    case kThreadScope:
      if (threadSelected) plan.step = SearchStep::kThread;
      plan.notFound = kTextNotFoundInThread;
      return plan;
    case kGroupScope:
      break;
  }
  if (groupSelected) plan.step = SearchStep::kGroup;
  plan.notFound = kTextNotFoundInGroup;
  return plan;
}

}  // namespace tavik
