/*
 * Looks up what the commands act on, starting from readerApp() at each call and keeping no
 * pointers, so a closed level shows as null. The select functions change the model first and then
 * let the view, if there is one, follow; the confirm functions ask through a dialog and answer no
 * without an application.
 */
#include "reader/command_levels.h"

#include "reader/group_list.h"
#include "reader/group_list_window.h"
#include "reader/reader_app.h"
#include "reader/thread_list.h"
#include "reader/thread_list_window.h"
#include "ui/application.h"
#include "ui/colour_set.h"
#include "ui/standard_dialogs.h"

namespace tavik {

ArticleWindow* shownArticle() {
  ReaderApp* reader = readerApp();
  return reader != nullptr ? reader->articleWindow() : nullptr;
}

ThreadList* openThreads() {
  ReaderApp* reader = readerApp();
  return reader != nullptr ? reader->state().threadList() : nullptr;
}

Thread* selectedThread() {
  ThreadList* threads = openThreads();
  return threads != nullptr ? threads->at(threads->selected()) : nullptr;
}

GroupList* groups() {
  ReaderApp* reader = readerApp();
  return reader != nullptr ? reader->state().groupList() : nullptr;
}

NewsGroup* selectedGroup() {
  GroupList* list = groups();
  return list != nullptr ? list->at(list->selected()) : nullptr;
}

bool selectThread(int index) {
  ThreadList* threads = openThreads();
  if (threads == nullptr || !threads->select(index)) return false;
  // readerApp() needs no second test: openThreads gave a list, so a reader runs.
  if (ThreadListView* view = readerApp()->threadListView()) view->follow();
  return true;
}

bool selectGroup(int index) {
  GroupList* list = groups();
  if (list == nullptr || !list->select(index)) return false;
  if (GroupListView* view = readerApp()->groupListView()) view->follow();
  return true;
}

// Row 3 of 5 moved by 10 gives 4; with count 0 a target of 0 or more gives -1.
int clampedTarget(int selected, int delta, int count) {
  int target = selected + delta;
  if (target < 0) return 0;
  if (target >= count) return count - 1;
  return target;
}

bool confirm(const std::string& question) {
  if (application == nullptr) return false;
  return ask(question, "~Yes", "~No", ColorAlert);
}

bool confirmDefaultNo(const std::string& question) {
  if (application == nullptr) return false;
  return ask(question, "~Yes", "~No", ColorAlert, true);
}

}  // namespace tavik
