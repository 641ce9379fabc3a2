#ifndef TAVIK_UI_PANEL_H_
#define TAVIK_UI_PANEL_H_

#include <cstdint>
#include <string>

#include "ui/window.h"

namespace tavik {

class Line;

// A window of a header (row 0, usually the menu bar), a Single frame line
// with the panel's name as title (row 1) and a body (rows 2 to the bottom),
// all at full width. The body is the first child: focus requests and Tab go
// to it unless another child holds the focus.
class Panel : public Window {
 public:
  Panel(VObject* header, VObject* body, std::string name = "Panel",
        const ColorSet& colours = ColorDefault, uint16_t alignment = kAlignHCenter | kAlignVCenter);

  int setfocus(int tab) override;
  int tabfocus(bool backward, bool wrap) override;
  void arrange() override;
  int naturalWidth() override;
  int naturalHeight() override;

  VObject* header;
  VObject* body;
  Line* line;
};

}  // namespace tavik

#endif  // TAVIK_UI_PANEL_H_
