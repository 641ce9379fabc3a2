#ifndef TAVIK_UI_RADIO_GROUP_H_
#define TAVIK_UI_RADIO_GROUP_H_

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "ui/button.h"
#include "ui/field_link.h"
#include "ui/window.h"

namespace tavik {

// A framed column of radio buttons, one per label, bound to a 16-bit
// variable holding the index of the selected one. It is always a tab stop:
// Tab reaches the group (and its selected button), the arrow keys move the
// selection. Pressing a button releases the one selected before.
class RadioGroup : public ButtonVCluster, public FieldLink {
 public:
  RadioGroup(int16_t* variable, const std::vector<std::string>& labels, std::string name,
             uint16_t frame = kFrameSingle | kFrameTitle);

  void buttonPressed(Button* button) override;
  int setfocus(int tab) override;

  // The index of the selected button, -1 for none.
  int selectedIndex() const;

  // Fails (0) while nothing is selected.
  int check() override { return selectedIndex() >= 0; }
  void reload() override;
  int store() override;
  VObject* controlOf() override { return this; }

  int16_t* variable;

 private:
  Button* selected_ = nullptr;
};

}  // namespace tavik

#endif  // TAVIK_UI_RADIO_GROUP_H_
