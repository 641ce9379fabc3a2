#pragma once

#include "reader/list_model_item.h"

namespace tavik {

class ReaderApp;
class ThreadList;

// The "Thread List" of the open group: Enter opens the selected thread's
// first article, Esc closes the list (and the group).
class ThreadListView : public ModelList {
 public:
  ThreadListView(ReaderApp& reader, ThreadList& threads);
  int activate() override;
  int escape() override;

 private:
  ReaderApp& reader_;
};

}  // namespace tavik
