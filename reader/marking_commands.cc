// The marks on threads and groups and the delete marks of mail groups.

#include <string>

#include "common/trace_frame.h"
#include "reader/article_text.h"
#include "reader/article_window.h"
#include "reader/command_levels.h"
#include "reader/news_group.h"
#include "reader/reader_app.h"
#include "reader/reader_commands.h"
#include "reader/thread_list.h"

namespace tavik {
namespace {

// The four delete commands ask this first and do nothing unless the reader exists and its state
// names a deletable group.
bool deletable() {
  ReaderApp* reader = readerApp();
  return reader != nullptr && reader->state().deletableGroup() != nullptr;
}

// Marks made on a whole thread or group go past the article view: bring
// its status letter up to date.
void refreshShownTitle() {
  if (ArticleWindow* window = shownArticle()) window->article().setStatus(0);
}

// Looks up the selection itself and does nothing without one, so deleteThread and undeleteThread
// need no check of their own.
void markSelectedThread(bool set, uint8_t bits) {
  Thread* thread = selectedThread();
  if (thread == nullptr) return;
  if (set) {
    thread->setBits(bits);
  } else {
    thread->clearBits(bits);
  }
  refreshShownTitle();
}

}  // namespace

// Acts on the article shown, not on the selected thread, and needs no refreshShownTitle because it
// goes through the article itself.
int deleteArticle(const std::string&) {
  TAVIK_TRACE("deleteArticle", "tavik");
  ArticleWindow* window = shownArticle();
  if (window != nullptr && deletable()) window->article().setStatus(kDeletedFlag);
  return 1;
}

int undeleteArticle(const std::string&) {
  TAVIK_TRACE("undeleteArticle", "tavik");
  ArticleWindow* window = shownArticle();
  if (window != nullptr && deletable()) window->article().clearStatus(kDeletedFlag);
  return 1;
}

int readThread(const std::string&) {
  TAVIK_TRACE("readThread", "tavik");
  Thread* thread = selectedThread();
  if (thread == nullptr) return 1;
  // With no or one unread article the thread is marked at once; from two on the user is asked,
  // since the unread marks of several articles would be lost.
  if (thread->unread() < 2 || confirm("Mark whole thread as read")) markSelectedThread(true, kReadFlag);
  return 1;
}

int unreadThread(const std::string&) {
  TAVIK_TRACE("unreadThread", "tavik");
  Thread* thread = selectedThread();
  if (thread == nullptr) return 1;
  // Unlike readThread this goes by the count of all articles, because read ones are what the
  // command changes.
  if (thread->count() < 2 || confirm("Mark whole thread as unread")) {
    markSelectedThread(false, kReadFlag);
  }
  return 1;
}

int deleteThread(const std::string&) {
  TAVIK_TRACE("deleteThread", "tavik");
  Thread* thread = selectedThread();
  if (thread == nullptr || !deletable()) return 1;
  // A subject gathers more messages than the user may think of: they are
  // named by their number before all of them go.
  if (thread->count() > 1 &&
      !confirmDefaultNo("Delete all " + std::to_string(thread->count()) + " messages\nof this thread ?")) {
    return 1;
  }
  markSelectedThread(true, kDeletedFlag);
  return 1;
}

int undeleteThread(const std::string&) {
  TAVIK_TRACE("undeleteThread", "tavik");
  if (deletable()) markSelectedThread(false, kDeletedFlag);
  return 1;
}

int readGroup(const std::string&) {
  TAVIK_TRACE("readGroup", "tavik");
  NewsGroup* group = selectedGroup();
  // The group is tested first, so no question appears without a selection. With one, it is asked
  // whatever the number of unread articles.
  if (group == nullptr || !confirm("Mark whole group as read")) return 1;
  group->setBitsOnAll(kReadFlag);
  refreshShownTitle();
  return 1;
}

int unreadGroup(const std::string&) {
  TAVIK_TRACE("unreadGroup", "tavik");
  NewsGroup* group = selectedGroup();
  if (group == nullptr || !confirm("Mark whole group as unread")) return 1;
  group->clearBitsOnAll(kReadFlag);
  refreshShownTitle();
  return 1;
}

}  // namespace tavik
