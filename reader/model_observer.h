#pragma once

namespace tavik {

class ArticleText;
class GroupList;
class NewsGroup;
class ThreadList;

// How the news model asks the windows to repaint or to go away. The model
// calls these while it changes; an observer must not change the model from
// inside a call. Every operation does nothing by default.
class ModelObserver {
 public:
  virtual ~ModelObserver();

  // The group's list line (its counts) changed.
  virtual void groupChanged(const NewsGroup& group);
  // A group was added to the list (a folder created during the session);
  // the list's own selection is already back on the group it was on.
  virtual void groupListChanged(const GroupList& list);
  // A line of the open thread list changed (counts or killed state).
  virtual void threadListChanged(const ThreadList& list);
  // The article's title (its status letter) changed.
  virtual void articleTitleChanged(const ArticleText& article);
  // The thread list is about to be destroyed: the article window, which
  // points into it, must be closed first (and articleWindow cleared).
  virtual void threadListClosing(const ThreadList& list);
};

// An observer that ignores everything.
ModelObserver& silentObserver();

}  // namespace tavik
