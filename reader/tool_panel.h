#pragma once

#include <string>

#include "ui/colour_set.h"
#include "ui/panel.h"
#include "reader/option_ini_item.h"

namespace tavik {

class Cluster;
class ToolButton;

// The main window: a panel whose frame line (row 1) is a row of tool
// buttons named "ToolBar"; the header keeps row 0 and the body rows 2 on.
class ToolPanel : public Panel {
 public:
  ToolPanel(VObject* header, VObject* body, std::string name, const ColorSet& colours,
            uint16_t alignment);

  // Appends the button and a one-cell gap to the row.
  void addButton(ToolButton* button);
  // One button per binding of toolBar that has one, in order.
  void addToolButtons(const ToolBarCommands& toolBar);

  void arrange() override;
  // Tab is left to the hot keys ("ne~Xt unread"): the body is the only
  // place the focus can be.
  int keypress(KeyboardEvent& event) override;

  Cluster* toolBar() const { return toolBar_; }

 private:
  Cluster* toolBar_;
};

}  // namespace tavik
