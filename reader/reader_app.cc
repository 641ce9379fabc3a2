#include "reader/reader_app.h"

#include <cstdlib>

#include "common/fatal.h"
#include "common/protected.h"
#include "common/settings.h"
#include "common/trace_frame.h"
#include "reader/article_text.h"
#include "reader/article_window.h"
#include "reader/group_list.h"
#include "reader/group_list_window.h"
#include "reader/progress_window.h"
#include "reader/reader_menus.h"
#include "reader/reader_options.h"
#include "reader/reader_window.h"
#include "reader/thread_list_window.h"
#include "reader/tool_panel.h"
#include "ui/application.h"
#include "ui/cluster.h"
#include "ui/menu_bar.h"
#include "ui/standard_dialogs.h"

namespace tavik {
namespace {

ReaderApp* g_reader = nullptr;

// The body of the main window: the group list alone in a column that is a
// tab stop and keeps it at the top left.
constexpr uint16_t kGroupClusterAlignment = 0x45;
constexpr uint16_t kMainWindowAlignment = 0x0F;
constexpr uint16_t kListWindowAlignment = 5;

}  // namespace

ReaderApp* readerApp() { return g_reader; }

namespace {
// Set while the reader ends on a signal: nobody may be there to answer.
bool g_endingUnattended = false;
}  // namespace

void alert(const std::string& text) {
  if (g_endingUnattended) {
    logStream().write(text + "\n");
    return;
  }
  if (application != nullptr) messageBox(text, ColorAlert);
}

void endSessionOnRequest() {
  g_endingUnattended = true;
  if (g_reader == nullptr) return;
  g_reader->purgeMailOnExit = 0;
  if (GroupList* groups = g_reader->state().groupList()) {
    std::string problem = groups->writeReadList(false);
    if (!problem.empty()) alert(problem);
  }
  g_reader->exitProgram(0);
  // Only a test's exit comes back here.
  g_endingUnattended = false;
}

ReaderApp::ReaderApp(ReaderOptions& options, Settings& settings, KillList& killList)
    : options_(options), settings_(settings), state_(settings, killList) {
  // Checked before the assignment, so a second reader cannot replace the pointer that readerApp()
  // returns.
  if (g_reader != nullptr) assertFailure("g_reader == 0", "tavik", __LINE__);
  g_reader = this;
  state_.setObserver(this);
}

ReaderApp::~ReaderApp() {
  // Windows before the models they show.
  closeThreadList();
  delete mainWindow_;
  mainWindow_ = nullptr;
  groupListView_ = nullptr;
  // state_ is a member and is destroyed after this body, so it is detached here to keep it from
  // calling back into a half-destroyed reader.
  state_.setObserver(nullptr);
  g_reader = nullptr;
}

void ReaderApp::start() {
  TAVIK_TRACE("start", "tavik");
  swapOutCheck = settings_.swapOut.value() != 0 ? 1 : 0;
  state_.createGroupList();
  buildMainWindow();
}

void ReaderApp::buildMainWindow() {
  menuBar_ = buildMenuBar(options_, &swapOutCheck);
  groupListView_ = new GroupListView(*this, *state_.groupList());
  // The column keeps its child's own width (left-aligned): as wide as the
  // widest group line.
  groupListView_->setWidth(groupListView_->maxWidth());
  VCluster* body = new VCluster({groupListView_}, "", kGroupClusterAlignment);
  mainWindow_ = new ToolPanel(menuBar_, body, "", ColorDefault, kMainWindowAlignment);
  mainWindow_->addToolButtons(options_.toolBarCommands());
}

int ReaderApp::run() {
  TAVIK_TRACE("run", "tavik");
  return application->run(mainWindow_);
}

// The old thread list is closed before loading starts, so if the state refuses the group, no
// thread list is left open.
void ReaderApp::openGroup(NewsGroup& group) {
  TAVIK_TRACE("openGroup", "tavgroup");
  closeThreadList();
  ProgressWindow progress;
  if (!state_.openGroup(group, progress)) return;
  threadListView_ = new ThreadListView(*this, *state_.threadList());
  threadWindow_ = new ReaderWindow(threadListView_, kListWindowAlignment, ColorDefault, "Thread List");
  threadWindow_->popupAt(4, 2);
}

void ReaderApp::closeThreadList() {
  // The model's closing asks for the article window to go first.
  state_.closeThreadList();
  // Does nothing if the observer call has already closed the window, because articleWindow_ is
  // then null.
  closeArticleWindow();
  retireWindow(threadWindow_);
  threadWindow_ = nullptr;
  threadListView_ = nullptr;
}

// The shown article goes before the new one is loaded, so an index outside the thread leaves no
// article window at all.
void ReaderApp::openArticle(Thread& thread, int index) {
  TAVIK_TRACE("openArticle", "tavgroup");
  closeArticleWindow();
  ProgressWindow progress;
  std::unique_ptr<ArticleText> article = state_.openArticle(thread, index, progress);
  if (article == nullptr) return;
  // Taken now because the article is moved into the window on the next line, leaving this pointer
  // null. The messages wait until the window is up, so they appear over the article they concern.
  std::vector<std::string> alerts = article->takeAlerts();
  articleWindow_ = new ArticleWindow(*this, std::move(article));
  state_.setArticleWindow(articleWindow_);
  if (threadListView_ != nullptr) threadListView_->follow();
  articleWindow_->popupAt(0, 2);
  for (const std::string& text : alerts) alert(text);
}

void ReaderApp::closeArticleWindow() {
  if (articleWindow_ == nullptr) return;
  retireWindow(articleWindow_);
  articleWindow_ = nullptr;
  state_.setArticleWindow(nullptr);
}

// std::exit does not unwind the stack, so a reader held in a local variable is not destroyed on
// this path.
void ReaderApp::exitProgram(int status) { std::exit(status); }

void ReaderApp::groupChanged(const NewsGroup&) {
  // The view is null while start is still creating the group list; a change reported then needs no
  // repaint, as the view is built afterwards.
  if (groupListView_ != nullptr) groupListView_->setcFlag(kControlDirty);
}

void ReaderApp::groupListChanged(const GroupList&) {
  if (groupListView_ == nullptr) return;
  // The rows and the selected row are the list's again, and the window
  // takes the new row where the screen has room for it.
  groupListView_->reload();
  groupListView_->setWidth(groupListView_->maxWidth());
  if (mainWindow_ != nullptr) {
    mainWindow_->arrange();
    mainWindow_->setcFlag(kControlDirty);
  }
}

void ReaderApp::threadListChanged(const ThreadList&) {
  if (threadListView_ != nullptr) threadListView_->setcFlag(kControlDirty);
}

void ReaderApp::articleTitleChanged(const ArticleText& article) {
  // Compared by address, so a title change in an article other than the shown one is ignored.
  if (articleWindow_ != nullptr && &articleWindow_->article() == &article)
    articleWindow_->titleChanged();
}

void ReaderApp::threadListClosing(const ThreadList&) { closeArticleWindow(); }

}  // namespace tavik
