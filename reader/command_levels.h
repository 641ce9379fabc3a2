#pragma once

#include <string>

namespace tavik {

class ArticleWindow;
class GroupList;
class NewsGroup;
class Thread;
class ThreadList;

// The three levels the commands work on, as the running reader has them;
// each is null when it is not open (or no reader runs).
ArticleWindow* shownArticle();
ThreadList* openThreads();
Thread* selectedThread();
GroupList* groups();
NewsGroup* selectedGroup();

// Select row index of the thread list / group list and show it in the
// window. False, selection unchanged, when index is outside the list.
bool selectThread(int index);
bool selectGroup(int index);

// selected + delta kept inside 0 .. count - 1: a target below 0 becomes 0,
// otherwise one at or above count becomes count - 1 (so an empty list gives
// a target outside it).
int clampedTarget(int selected, int delta, int count);

// The "~Yes" / "~No" question in the alert colours; true for "~Yes". False
// without an application.
bool confirm(const std::string& question);
// The same question with "~No" the default, for what cannot be taken back
// with one key.
bool confirmDefaultNo(const std::string& question);

}  // namespace tavik
