/*
 * Turns the keys of the thread list into calls on ReaderApp, which opens articles and closes the
 * list.
 */
#include "reader/thread_list_window.h"

#include "common/trace_frame.h"
#include "reader/reader_app.h"
#include "reader/thread_list.h"
#include "ui/window.h"

namespace tavik {

ThreadListView::ThreadListView(ReaderApp& reader, ThreadList& threads)
    : ModelList(threads, "Thread List", kFrameSingle | kFrameTitle | kListTabStop),
      reader_(reader) {}

int ThreadListView::activate() {
  TAVIK_TRACE("ThreadListView::activate", "tavgroup");
  // The constructor hands ModelList a ThreadList and nothing else, so the downcast holds.
  ThreadList& threads = static_cast<ThreadList&>(model());
  if (Thread* thread = threads.at(threads.selected())) reader_.openArticle(*thread, 0);
  return 1;
}

int ThreadListView::escape() {
  reader_.closeThreadList();
  return 1;
}

}  // namespace tavik
