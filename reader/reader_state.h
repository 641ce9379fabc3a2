#pragma once

#include <memory>

#include "reader/group_list.h"
#include "reader/news_file.h"
#include "reader/thread_list.h"

namespace tavik {

class ArticleText;
class ArticleWindow;
class KillList;
class ModelObserver;
class Progress;
class Settings;

// The reader-wide state every command works on: the group list (from
// start-up to the end), the open thread list and its group, the thread shown
// in the article window, and the open news file. At most one thread list
// exists; currentThread, when set, is one of its threads.
//
// The settings, the kill list and the observer must outlive the state.
class ReaderState {
 public:
  ReaderState(const Settings& settings, KillList& killList);
  // Destroys the thread list (telling the observer first), then the groups.
  ~ReaderState();
  ReaderState(const ReaderState&) = delete;
  ReaderState& operator=(const ReaderState&) = delete;

  const Settings& settings() const { return settings_; }
  KillList& killList() const { return killList_; }
  NewsFile& newsFile() { return newsFile_; }
  ModelObserver& observer() const { return *observer_; }
  // nullptr restores the silent observer.
  void setObserver(ModelObserver* observer);

  // Start-up: builds groupList (mail groups first, then the active file,
  // then the read list). Fatal messages of GroupList::load.
  void createGroupList(const GroupList::MailGroupSource& mailGroups = {});

  GroupList* groupList() const { return groupList_.get(); }
  ThreadList* threadList() const { return threadList_.get(); }
  NewsGroup* currentGroup() const { return currentGroup_; }
  Thread* currentThread() const { return currentThread_; }
  NewsGroup* deletableGroup() const { return deletableGroup_; }
  ArticleWindow* articleWindow() const { return articleWindow_; }

  // Mail groups set themselves when they build their threads, news groups
  // clear it; loading a thread list sets the current group.
  void setDeletableGroup(NewsGroup* group) { deletableGroup_ = group; }
  void setCurrentGroup(NewsGroup* group) { currentGroup_ = group; }
  // The window layer records the article window it opened or closed.
  void setArticleWindow(ArticleWindow* window) { articleWindow_ = window; }

  // Opening a group: closes the open thread list; when the group has
  // articles, makes it currentGroup, opens its file (fatal "Cannot open news
  // file") and builds its thread list (fatal index messages). False when the
  // group has no articles and nothing was opened.
  bool openGroup(NewsGroup& group, Progress& progress);
  // Closing the thread list: the observer closes the article window first;
  // then the threads go and threadList, currentGroup, currentThread and
  // deletableGroup are cleared.
  void closeThreadList();

  // Opening article index of thread (a thread of threadList): makes it the
  // thread's current article and currentThread and builds its view, which
  // reads the text (show the view's alerts). Null, with nothing changed,
  // when index is outside the thread. The caller owns the view; it must go
  // before the thread list does.
  std::unique_ptr<ArticleText> openArticle(Thread& thread, int index, Progress& progress);

 private:
  const Settings& settings_;
  KillList& killList_;
  ModelObserver* observer_;
  NewsFile newsFile_;
  std::unique_ptr<GroupList> groupList_;
  std::unique_ptr<ThreadList> threadList_;
  NewsGroup* currentGroup_ = nullptr;
  Thread* currentThread_ = nullptr;
  NewsGroup* deletableGroup_ = nullptr;
  ArticleWindow* articleWindow_ = nullptr;
};

}  // namespace tavik
