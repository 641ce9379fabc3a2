#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "reader/model_observer.h"
#include "reader/reader_state.h"
#include "ui/event_source.h"

namespace tavik {

class ArticleWindow;
class GroupListView;
class KillList;
class MenuBar;
class NewsGroup;
class ReaderOptions;
class ReaderWindow;
class Settings;
class Thread;
class ThreadListView;
class ToolPanel;

// The running reader: the reader state with its windows, the menus and the
// tool bar, and the window-level operations the commands use (opening and
// closing groups and articles). At most one exists; readerApp() finds it.
//
// The options, settings and kill list must outlive it, and so must the
// application object (built before it: its windows are taken down here,
// before the groups they show).
class ReaderApp : public ModelObserver {
 public:
  ReaderApp(ReaderOptions& options, Settings& settings, KillList& killList);
  ~ReaderApp() override;
  ReaderApp(const ReaderApp&) = delete;
  ReaderApp& operator=(const ReaderApp&) = delete;

  // Start-up after the settings check: swapOutCheck, the group list (fatal
  // messages of the active file and read list), the menus, the main window
  // with its tool bar. The application must exist.
  void start();
  // The event loop with the mouse on; returns when it ends by itself.
  int run();

  // Opens a group: the open thread list goes, then (when the group has
  // articles) its threads are loaded and shown in a "Thread List" window.
  void openGroup(NewsGroup& group);
  // Closes the thread list window (and the article window first).
  void closeThreadList();
  // Opens article index of thread in a new "Article Window" (the old one
  // goes first); nothing when index is outside the thread.
  void openArticle(Thread& thread, int index);
  void closeArticleWindow();

  // Ends the program (std::exit: static destruction writes the kill file
  // and the settings). Tests override it.
  virtual void exitProgram(int status);

  ReaderState& state() { return state_; }
  ReaderOptions& options() const { return options_; }
  Settings& settings() const { return settings_; }
  ToolPanel* mainWindow() const { return mainWindow_; }
  MenuBar* menuBar() const { return menuBar_; }
  GroupListView* groupListView() const { return groupListView_; }
  ThreadListView* threadListView() const { return threadListView_; }
  ArticleWindow* articleWindow() const { return articleWindow_; }

  int16_t swapOutCheck = 0;
  int16_t purgeMailOnExit = 0;

  // ModelObserver.
  void groupChanged(const NewsGroup& group) override;
  void groupListChanged(const GroupList& list) override;
  void threadListChanged(const ThreadList& list) override;
  void articleTitleChanged(const ArticleText& article) override;
  void threadListClosing(const ThreadList& list) override;

 private:
  void buildMainWindow();

  ReaderOptions& options_;
  Settings& settings_;
  ReaderState state_;
  ToolPanel* mainWindow_ = nullptr;
  MenuBar* menuBar_ = nullptr;
  GroupListView* groupListView_ = nullptr;
  ReaderWindow* threadWindow_ = nullptr;
  ThreadListView* threadListView_ = nullptr;
  ArticleWindow* articleWindow_ = nullptr;
  // Critical errors reach the user for the whole run.
  CriticalErrorGuard criticalErrors_;
};

// The running reader, or null.
ReaderApp* readerApp();

// Shows a message in the alert colours (a no-op without an application;
// written to the log while the reader ends on a signal).
void alert(const std::string& text);

// SIGTERM, SIGHUP or a terminal gone: the session ends as "Quick exit
// without deleting mail" ends it (read list, kill list, settings and mail
// marks written, nothing purged), without a question or alert. A
// composition under way is not queued; its post file stays.
void endSessionOnRequest();

// The program: the settings check ("Please run tavsetup"), "-m" or "/m",
// the log file, the handlers, the reader in the event loop. Returns the
// exit code.
int tavikMain(int argc, char** argv);

}  // namespace tavik
