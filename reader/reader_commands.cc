/*
 * Carries out the commands that step through articles and mark, decode, kill or revive them. Each
 * looks up what is open at that moment, acts on it through the reader or the model, and returns 1
 * whether or not anything was done. The stepping commands behave differently with an article shown
 * than with only the thread list, so repeating one alternates between the two levels at a thread's
 * end.
 */
#include "reader/reader_commands.h"

#include <algorithm>

#include "common/trace_frame.h"
#include "reader/article_text.h"
#include "reader/article_window.h"
#include "reader/command_levels.h"
#include "reader/news_group.h"
#include "reader/reader_app.h"
#include "reader/thread_list.h"

namespace tavik {

namespace {

// Opens article current + delta of the current thread, kept inside it.
void moveInThread(int delta) {
  // Not checked for null: firstArticle and lastArticle call this only while an article is shown.
  ReaderApp* reader = readerApp();
  Thread* thread = reader->state().currentThread();
  if (thread == nullptr) return;
  // In a thread of 5 articles, -9999 gives index 0 and 9999 gives index 4. The thread must hold at
  // least one article, or the bounds would cross.
  int target = std::clamp(thread->current() + delta, 0, thread->count() - 1);
  reader->openArticle(*thread, target);
}

}  // namespace

// With 3 articles, indexes 0 and 1 step forward; at 2 the window closes and the next thread is
// selected but not opened. The following call then opens that thread at index 0.
int nextArticle(const std::string&) {
  TAVIK_TRACE("nextArticle", "tavik");
  ReaderApp* reader = readerApp();
  if (reader == nullptr) return 1;
  if (ArticleWindow* window = shownArticle()) {
    Thread& thread = window->article().thread();
    if (thread.current() < thread.count() - 1) {
      reader->openArticle(thread, thread.current() + 1);
      return 1;
    }
    reader->closeArticleWindow();
    if (!selectThread(openThreads()->selected() + 1)) alert("No more messages");
    return 1;
  }
  if (Thread* thread = selectedThread()) reader->openArticle(*thread, 0);
  return 1;
}

// At index 0 this only returns to the thread list, leaving the selection alone. The next call
// selects the thread before it and opens that one's last article.
int previousArticle(const std::string&) {
  TAVIK_TRACE("previousArticle", "tavik");
  ReaderApp* reader = readerApp();
  if (reader == nullptr) return 1;
  if (ArticleWindow* window = shownArticle()) {
    Thread& thread = window->article().thread();
    if (thread.current() > 0) {
      reader->openArticle(thread, thread.current() - 1);
    } else {
      reader->closeArticleWindow();
    }
    return 1;
  }
  ThreadList* threads = openThreads();
  if (threads == nullptr) return 1;
  if (!selectThread(threads->selected() - 1)) {
    alert("No more messages");
    return 1;
  }
  // Looked up after selectThread has moved the selection, so this is the newly selected thread.
  if (Thread* thread = selectedThread()) reader->openArticle(*thread, thread->count() - 1);
  return 1;
}

int firstArticle(const std::string&) {
  if (shownArticle() != nullptr) moveInThread(-9999);
  return 1;
}

int lastArticle(const std::string&) {
  if (shownArticle() != nullptr) moveInThread(9999);
  return 1;
}

int readArticle(const std::string&) {
  if (ArticleWindow* window = shownArticle()) window->article().setStatus(kReadFlag);
  return 1;
}

int unreadArticle(const std::string&) {
  if (ArticleWindow* window = shownArticle()) window->article().clearStatus(kReadFlag);
  return 1;
}

int ROT13Article(const std::string&) {
  TAVIK_TRACE("ROT13Article", "tavik");
  if (ArticleWindow* window = shownArticle()) {
    window->article().rot13();
    // The text was changed in the article, behind the window's back, so the window has to be told.
    window->textChanged();
  }
  return 1;
}

int killThread(const std::string&) {
  TAVIK_TRACE("killThread", "tavik");
  if (Thread* thread = selectedThread()) thread->kill();
  return 1;
}

int reviveThread(const std::string&) {
  TAVIK_TRACE("reviveThread", "tavik");
  if (Thread* thread = selectedThread()) thread->revive();
  return 1;
}

}  // namespace tavik
