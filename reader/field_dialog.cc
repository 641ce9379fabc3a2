/*
 * Puts one field beside a column of two buttons in a modal dialog and reports whether the user
 * accepted it.
 */
#include "reader/field_dialog.h"

#include "platform/terminal_keys.h"
#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/edit_cluster.h"
#include "ui/frame_objects.h"
#include "ui/framed_window.h"

namespace tavik {

bool runFieldDialog(FieldLink* field, const char* title) {
  EditCluster* fields = new EditCluster({field});
  // The field cluster is built first because O.K. takes the address of its links to check the
  // field.
  ButtonVCluster* buttons = new ButtonVCluster(
      {new FramedButton("O.K.", nullptr, 0, FramedButton::kValidatingAccept, true, &fields->links),
       new FramedButton("Esc=Cancel", nullptr, kKeyEsc, FramedButton::kCancel)},
      "ButtonVCluster", kAlignHExpand | kAlignTop | kClusterTabStop);
  Dialog* dialog = new Dialog(
      new HCluster({fields, new Space(1, 1), buttons}, "HCluster", kAlignHExpand | kAlignVExpand),
      title);
  return dialog->execute() == 0;
}

}  // namespace tavik
