/*
 * Shows the groups as a list and passes the selected one to the reader when it is activated;
 * without a selection nothing happens.
 */
#include "reader/group_list_window.h"

#include "common/trace_frame.h"
#include "reader/group_list.h"
#include "reader/reader_app.h"
#include "ui/window.h"

namespace tavik {

GroupListView::GroupListView(ReaderApp& reader, GroupList& groups)
    : ModelList(groups, "News Groups", kFrameSingle | kFrameTitle | kListTabStop), reader_(reader) {}

int GroupListView::activate() {
  TAVIK_TRACE("GroupListView::activate", "tavgroup");
  // The constructor hands a GroupList to ModelList, which this cast relies on.
  GroupList& groups = static_cast<GroupList&>(model());
  if (NewsGroup* group = groups.at(groups.selected())) reader_.openGroup(*group);
  return 1;
}

}  // namespace tavik
