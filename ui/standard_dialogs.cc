/*
 * Builds small modal dialogs from nested clusters. Both public functions assemble text and
 * buttons, then hand the content to one shared helper that runs the dialog and returns its result.
 */
#include "ui/standard_dialogs.h"

#include "platform/terminal_keys.h"
#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/command.h"
#include "ui/frame_objects.h"
#include "ui/framed_window.h"
#include "ui/text.h"

namespace tavik {

namespace {

// Sets both alignment fields: 3 | 12 = 15, expanding horizontally and vertically.
constexpr uint16_t kFill = kAlignHExpand | kAlignVExpand;

int16_t runDialog(VObject* content, const ColorSet& colours) {
  Dialog* dialog = new Dialog(content, "");
  dialog->colours = colours;
  // The current attribute is stored apart from the set, so replacing the colours alone would leave
  // it unchanged.
  dialog->attribute = colours[0];
  return dialog->execute();
}

}  // namespace

void messageBox(const std::string& text, const ColorSet& colours) {
  HCluster* content = new HCluster(
      {new MultiLineText(text), new Space(1, 1),
       new FramedButton("O.K.", nullptr, kKeyEsc, FramedButton::kAccept)},
      "HCluster", kFill, 0);
  runDialog(content, colours);
}

bool ask(const std::string& text, const std::string& yes, const std::string& no,
         const ColorSet& colours, bool noIsDefault) {
  FramedButton* noButton = new FramedButton(no, nullptr, kKeyEsc, FramedButton::kCancel, noIsDefault);
  ButtonVCluster* buttons = new ButtonVCluster(
      {new FramedButton(yes, nullptr, 0, FramedButton::kAccept, !noIsDefault), noButton},
      "ButtonVCluster", kFill | kClusterTabStop, 0);
  HCluster* content =
      new HCluster({new MultiLineText(text), new Space(1, 1), buttons}, "HCluster", kFill, 0);
  if (noIsDefault) {
    // The focus starts there too: a focused button is the one Enter presses.
    buttons->current = noButton;
    // The inner cluster's choice counts only within it; the outer one must point at the buttons
    // too.
    content->current = buttons;
  }
  // Only result 0 means yes; anything else counts as no.
  return runDialog(content, colours) == 0;
}

}  // namespace tavik
