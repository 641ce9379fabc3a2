/*
 * Gives the observer callbacks empty bodies, so a subclass overrides only what it needs;
 * silentObserver hands every caller the same instance, created on first use.
 */
#include "reader/model_observer.h"

namespace tavik {

ModelObserver::~ModelObserver() = default;
void ModelObserver::groupChanged(const NewsGroup&) {}
void ModelObserver::groupListChanged(const GroupList&) {}
void ModelObserver::threadListChanged(const ThreadList&) {}
void ModelObserver::articleTitleChanged(const ArticleText&) {}
void ModelObserver::threadListClosing(const ThreadList&) {}

ModelObserver& silentObserver() {
  static ModelObserver silent;
  return silent;
}

}  // namespace tavik
