/*
 * Puts a tool bar where the panel's frame line was. The constructor deletes that line and leaves
 * the pointer null, which switches arrange to its own layout of header, tool bar and body. Buttons
 * are then appended singly or from a set of bindings.
 */
#include "reader/tool_panel.h"

#include "platform/terminal_keys.h"
#include "reader/tool_button.h"
#include "ui/cluster.h"
#include "ui/frame_objects.h"

namespace tavik {

ToolPanel::ToolPanel(VObject* header, VObject* body, std::string name, const ColorSet& colours,
                     uint16_t alignment)
    : Panel(header, body, std::move(name), colours, alignment) {
  VObject* frameLine = line;
  remove(frameLine);
  delete frameLine;
  line = nullptr;
  toolBar_ = new HCluster({}, "ToolBar", kAlignLeft | kAlignTop);
  toolBar_->moveBy(-toolBar_->bounds.left, 1 - toolBar_->bounds.top);
  toolBar_->setWidth(bounds.width());
  add(toolBar_);
  arrange();
}

void ToolPanel::arrange() {
  // While the frame line exists toolBar_ has no value yet, so the layout must be left to Panel.
  if (line != nullptr) {
    Panel::arrange();
    return;
  }
  int width = bounds.width();
  int height = bounds.height();
  header->align(kAlignHExpand | kAlignVExpand, Rectangle(0, 0, width - 1, 0));
  toolBar_->align(kAlignHExpand | kAlignVExpand, Rectangle(0, 1, width - 1, 1));
  // At height 25 the body gets rows 2 to 24; at height 2 its bottom row would be 1, above its top,
  // so it is not aligned.
  if (height > 2) body->align(kAlignHExpand | kAlignVExpand, Rectangle(0, 2, width - 1, height - 1));
}

void ToolPanel::addButton(ToolButton* button) {
  toolBar_->add(button);
  toolBar_->arrange();
  toolBar_->add(new Space(1, 1, "Space"));
  toolBar_->arrange();
}

void ToolPanel::addToolButtons(const ToolBarCommands& toolBar) {
  for (OptionIniItem* binding : toolBar) {
    if (ToolButton* button = binding->toolButton()) addButton(button);
  }
}

int ToolPanel::keypress(KeyboardEvent& event) {
  if (event.key == kKeyTab || event.key == kKeyBackTab) return 0;
  return Panel::keypress(event);
}

}  // namespace tavik
