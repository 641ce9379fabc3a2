// "Article/neXt unread" and the moves between threads and groups.

#include "common/trace_frame.h"
#include "reader/article_text.h"
#include "reader/article_window.h"
#include "reader/command_levels.h"
#include "reader/group_list.h"
#include "reader/news_group.h"
#include "reader/reader_app.h"
#include "reader/reader_commands.h"
#include "reader/thread_list.h"

namespace tavik {
namespace {

// The article level of nextUnread: true when it is done there.
bool nextUnreadInArticle(ReaderApp& reader, ArticleWindow& window) {
  ArticleText& article = window.article();
  // setStatus keeps the thread's unread count and the title's letter.
  article.setStatus(kReadFlag);
  Thread& thread = article.thread();
  // Comes after the mark, so that this article already counts as read in the search.
  int next = thread.firstUnread(false);
  if (next >= 0) {
    reader.openArticle(thread, next);
    return true;
  }
  reader.closeArticleWindow();
  ThreadList* threads = reader.state().threadList();
  // Steps to the following thread, then on to one with unread articles, and selects it through
  // selectThread. If any step fails the answer is false and nextUnread goes on with the thread
  // list.
  return threads != nullptr && selectThread(threads->selected() + 1) &&
         threads->selectNextWithUnread() && selectThread(threads->selected());
}

// The thread-list level: true when it is done there; *movedOn when it
// closed the list for lack of unread threads.
bool nextUnreadInThreads(ReaderApp& reader, ThreadList& threads, bool* movedOn) {
  int before = threads.selected();
  // The search includes the selected thread; with no selection it starts at the top.
  int found = threads.findNextWithUnread(before < 0 ? 0 : before);
  if (found >= 0) {
    selectThread(found);
    // An article opens only if the selection already stood on the thread found. From thread 2 with
    // the next unread in 5, this call just selects 5 and the next call opens it.
    if (found == before) {
      Thread* thread = threads.at(found);
      reader.openArticle(*thread, thread->firstUnread(true));
    }
    return true;
  }
  // threads must not be used after this, as closing destroys the list. movedOn then makes the
  // group search start behind the group just finished.
  reader.closeThreadList();
  *movedOn = true;
  return false;
}

void nextUnreadInGroups(ReaderApp& reader, GroupList& list, bool movedOn) {
  int start = list.selected() + (movedOn ? 1 : 0);
  for (int i = start < 0 ? 0 : start;; ++i) {
    // Selecting comes first because it also checks the index: a refusal past the last group ends
    // the loop before list.at is reached.
    if (!selectGroup(i)) {
      alert("No more unread messages");
      return;
    }
    NewsGroup* group = list.at(i);
    if (group->unread() == 0) {
      movedOn = true;
      continue;
    }
    // A group reached by moving on is only selected; another call opens it. With group 3 selected
    // and unread, it opens at once; if 3 has nothing unread and 4 does, the selection stops on 4.
    if (movedOn) return;
    reader.openGroup(*group);
    if (ThreadList* threads = reader.state().threadList()) {
      int first = threads->findNextWithUnread(0);
      if (first >= 0) selectThread(first);
    }
    return;
  }
}

// Selects thread selected + delta (kept inside the list) and opens its
// first article.
void moveToThread(int delta, bool toFirst) {
  ReaderApp* reader = readerApp();
  ThreadList* threads = openThreads();
  if (reader == nullptr || threads == nullptr) return;
  int selected = threads->selected();
  // Selected plus minus selected gives 0, the first thread.
  if (toFirst) delta = -selected;
  selectThread(clampedTarget(selected, delta, threads->count()));
  if (Thread* thread = selectedThread()) reader->openArticle(*thread, 0);
}

// The same on the group list, opening the group.
void moveToGroup(int delta, bool toFirst) {
  ReaderApp* reader = readerApp();
  GroupList* list = groups();
  if (reader == nullptr || list == nullptr) return;
  int selected = list->selected();
  if (toFirst) delta = -selected;
  selectGroup(clampedTarget(selected, delta, list->count()));
  if (NewsGroup* group = selectedGroup()) reader->openGroup(*group);
}

}  // namespace

// Works from the innermost open level outwards: article, thread list, group list. A level that
// finds nothing lets the same call go on to the next one, and the thread list is fetched only
// after the article level has finished with it.
int nextUnread(const std::string&) {
  TAVIK_TRACE("nextUnread", "tavik");
  ReaderApp* reader = readerApp();
  if (reader == nullptr) return 1;
  if (ArticleWindow* window = reader->articleWindow()) {
    if (nextUnreadInArticle(*reader, *window)) return 1;
  }
  bool movedOn = false;
  if (ThreadList* threads = reader->state().threadList()) {
    if (nextUnreadInThreads(*reader, *threads, &movedOn)) return 1;
  }
  if (GroupList* list = reader->state().groupList()) nextUnreadInGroups(*reader, *list, movedOn);
  return 1;
}

int nextThread(const std::string&) {
  TAVIK_TRACE("nextThread", "tavik");
  moveToThread(1, false);
  return 1;
}

int previousThread(const std::string&) {
  TAVIK_TRACE("previousThread", "tavik");
  moveToThread(-1, false);
  return 1;
}

int firstThread(const std::string&) {
  TAVIK_TRACE("firstThread", "tavik");
  moveToThread(0, true);
  return 1;
}

int lastThread(const std::string&) {
  TAVIK_TRACE("lastThread", "tavik");
  // Moving by the full count overshoots on purpose and is cut back to the last thread: with 5
  // threads and index 2 selected, 7 becomes 4.
  if (ThreadList* threads = openThreads()) moveToThread(threads->count(), false);
  return 1;
}

int nextGroup(const std::string&) {
  TAVIK_TRACE("nextGroup", "tavik");
  moveToGroup(1, false);
  return 1;
}

int previousGroup(const std::string&) {
  TAVIK_TRACE("previousGroup", "tavik");
  moveToGroup(-1, false);
  return 1;
}

int firstGroup(const std::string&) {
  TAVIK_TRACE("firstGroup", "tavik");
  moveToGroup(0, true);
  return 1;
}

int lastGroup(const std::string&) {
  TAVIK_TRACE("lastGroup", "tavik");
  // The count as delta reaches the last group in the same way, which is then opened.
  if (GroupList* list = groups()) moveToGroup(list->count(), false);
  return 1;
}

}  // namespace tavik
