#pragma once

#include "reader/list_model_item.h"

namespace tavik {

class GroupList;
class ReaderApp;

// The "News Groups" list of the main window: Enter or a double click opens
// the selected group; it is never closed.
class GroupListView : public ModelList {
 public:
  GroupListView(ReaderApp& reader, GroupList& groups);
  int activate() override;

 private:
  ReaderApp& reader_;
};

}  // namespace tavik
