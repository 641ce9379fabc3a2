/*
 * Keeps the open group, its thread list and the current thread consistent as the reader moves
 * about. openGroup first tears down the old list through closeThreadList, and openArticle then
 * works on a thread of the new one.
 */
#include "reader/reader_state.h"

#include "common/trace_frame.h"
#include "reader/article_text.h"
#include "reader/model_observer.h"
#include "reader/news_group.h"

namespace tavik {

ReaderState::ReaderState(const Settings& settings, KillList& killList)
    : settings_(settings), killList_(killList), observer_(&silentObserver()) {}

ReaderState::~ReaderState() {
  closeThreadList();
  groupList_.reset();
  newsFile_.close();
}

void ReaderState::setObserver(ModelObserver* observer) {
  observer_ = observer != nullptr ? observer : &silentObserver();
}

// groupList_ is set before load runs, so code that load reaches through this state can already use
// groupList().
void ReaderState::createGroupList(const GroupList::MailGroupSource& mailGroups) {
  TAVIK_TRACE("createGroupList", "tavik");
  groupList_ = std::make_unique<GroupList>(*this);
  groupList_->load(mailGroups);
}

bool ReaderState::openGroup(NewsGroup& group, Progress& progress) {
  TAVIK_TRACE("openGroup", "tavgroup");
  closeThreadList();
  // Equal bounds mean an empty group: low 10 and high 10 return false, high 11 opens. The previous
  // list is closed either way.
  if (group.high() <= group.low()) return false;
  currentGroup_ = &group;
  newsFile_.openFor(group);
  threadList_ = group.createThreadList(progress);
  return true;
}

void ReaderState::closeThreadList() {
  if (threadList_ == nullptr) return;
  TAVIK_TRACE("closeThreadList", "tavgroup");
  // The observer is told while the threads still exist, so that it can drop what refers to them.
  observer_->threadListClosing(*threadList_);
  currentThread_ = nullptr;
  threadList_.reset();
  currentGroup_ = nullptr;
  deletableGroup_ = nullptr;
}

std::unique_ptr<ArticleText> ReaderState::openArticle(Thread& thread, int index, Progress& progress) {
  TAVIK_TRACE("openArticle", "tavgroup");
  if (index < 0 || index >= thread.count()) return nullptr;
  thread.setCurrent(index);
  currentThread_ = &thread;
  return std::make_unique<ArticleText>(*this, thread, index + 1, thread.article(index), progress);
}

}  // namespace tavik
