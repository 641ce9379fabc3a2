// "Article/Search", "Thread/Search", "Group/Search" and "Search/Continue":
// the search core finds the place, these open and highlight it.

#include <string>

#include "common/trace_frame.h"
#include "reader/article_text.h"
#include "reader/article_window.h"
#include "reader/command_levels.h"
#include "reader/group_list.h"
#include "reader/news_group.h"
#include "reader/reader_app.h"
#include "reader/reader_commands.h"
#include "reader/search_dialog.h"
#include "reader/search_pattern.h"
#include "reader/text_search.h"
#include "reader/thread_list.h"

namespace tavik {
namespace {

void alertText(std::string_view text) {
  if (!text.empty()) alert(std::string(text));
}

const ArticleText* shownText() {
  ArticleWindow* window = shownArticle();
  return window != nullptr ? &window->article() : nullptr;
}

// Highlights the first line after the highlighted one that holds the
// pattern; false, highlight kept, when no later line does.
bool searchShownArticle() {
  ArticleWindow* window = shownArticle();
  if (window == nullptr) return false;
  ArticleView& view = window->view();
  int line = findInArticle(window->article(), view.selected, searchPattern());
  if (line < 0) return false;
  view.select(line);
  return true;
}

// Opens the article holding a hit and highlights its first matching line.
void showHit(ReaderApp& reader, Thread& thread, int article) {
  reader.openArticle(thread, article);
  ArticleWindow* window = reader.articleWindow();
  if (window == nullptr) return;
  window->view().unselect();
  searchShownArticle();
}

bool runThreadSearch(ReaderApp& reader, Thread& thread) {
  NewsGroup* group = reader.state().currentGroup();
  if (group == nullptr || searchPattern().empty()) return false;
  ThreadSearchResult result =
      findInThread(*group, thread, threadSearchStart(thread, shownText()), searchPattern());
  alertText(result.alert);
  if (!result.found()) return false;
  showHit(reader, thread, result.article);
  return true;
}

bool runGroupSearch(ReaderApp& reader, NewsGroup& group) {
  if (searchPattern().empty()) return false;
  GroupSearchStart start = groupSearchStart(group, shownText());
  if (start.failAtOnce) return false;
  ThreadList* threads = reader.state().threadList();
  if (threads == nullptr || &threads->group() != &group) {
    reader.openGroup(group);
    threads = reader.state().threadList();
    if (threads == nullptr) return false;
  }
  GroupSearchResult result = findInGroup(*threads, start.position, searchPattern());
  alertText(result.alert);
  if (!result.found()) return false;
  selectThread(threads->indexOf(result.thread));
  showHit(reader, *result.thread, result.article);
  return true;
}

}  // namespace

int searchArticle(const std::string&) {
  TAVIK_TRACE("searchArticle", "tavik");
  if (shownArticle() == nullptr) return 1;
  // Only a search that runs changes what Search/Continue does.
  if (!searchDialog()) return 1;
  searchPattern().setScope(kArticleScope);
  if (!searchShownArticle()) alertText(notFoundMessage(kArticleScope));
  return 1;
}

int searchThread(const std::string&) {
  TAVIK_TRACE("searchThread", "tavik");
  ReaderApp* reader = readerApp();
  if (reader == nullptr || selectedThread() == nullptr) return 1;
  // Only a search that runs changes what Search/Continue does.
  if (!searchDialog()) return 1;
  searchPattern().setScope(kThreadScope);
  // The dialog ran the event loop: look the thread up again.
  Thread* thread = selectedThread();
  if (thread == nullptr || !runThreadSearch(*reader, *thread)) {
    alertText(notFoundMessage(kThreadScope));
  }
  return 1;
}

int searchGroup(const std::string&) {
  TAVIK_TRACE("searchGroup", "tavik");
  ReaderApp* reader = readerApp();
  if (reader == nullptr || selectedGroup() == nullptr) return 1;
  // Only a search that runs changes what Search/Continue does.
  if (!searchDialog()) return 1;
  searchPattern().setScope(kGroupScope);
  NewsGroup* group = selectedGroup();
  if (group == nullptr || !runGroupSearch(*reader, *group)) alertText(notFoundMessage(kGroupScope));
  return 1;
}

int continueSearch(const std::string&) {
  TAVIK_TRACE("continueSearch", "tavik");
  ReaderApp* reader = readerApp();
  if (reader == nullptr) return 1;
  if (searchShownArticle()) return 1;
  Thread* thread = selectedThread();
  NewsGroup* group = selectedGroup();
  ContinuePlan plan = planContinueSearch(searchPattern().scope(), thread != nullptr, group != nullptr);
  bool found = false;
  switch (plan.step) {
    case SearchStep::kThread:
      found = runThreadSearch(*reader, *thread);
      break;
    case SearchStep::kGroup:
      found = runGroupSearch(*reader, *group);
      break;
    case SearchStep::kNone:
      break;
  }
  if (!found) alertText(plan.notFound);
  return 1;
}

}  // namespace tavik
