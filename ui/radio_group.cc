/*
 * Keeps at most one button of a column selected and copies its index to and from a 16-bit
 * variable. selected_ changes in buttonPressed alone, and selectedIndex, check and store work from
 * it. The constructor adds and arranges the buttons before reload, which needs them to turn the
 * variable into a button.
 */
#include "ui/radio_group.h"

namespace tavik {

RadioGroup::RadioGroup(int16_t* variable, const std::vector<std::string>& labels,
                       std::string name, uint16_t frame)
    : ButtonVCluster({}, std::move(name), kAlignHExpand | kAlignVExpand | kClusterTabStop, frame),
      variable(variable) {
  for (const std::string& label : labels) addButton(new RadioButton(label));
  arrange(true);
  reload();
}

void RadioGroup::buttonPressed(Button* button) {
  if (selected_ != nullptr && selected_ != button) {
    selected_->state &= ~kStateSelected;
    selected_->setcFlag(kControlDirty);
  }
  selected_ = button;
}

int RadioGroup::setfocus(int tab) {
  if (selected_ != nullptr && tab != 0) current = selected_;
  return ButtonVCluster::setfocus(tab);
}

int RadioGroup::selectedIndex() const {
  return selected_ != nullptr ? children.indexOf(selected_) : -1;
}

void RadioGroup::reload() {
  if (variable == nullptr) return;
  int index = *variable;
  // An index outside the buttons leaves the selection as it was: with three labels, 2 picks the
  // last one and 3 is ignored.
  if (index < 0 || index >= count()) return;
  Button* b = static_cast<Button*>(child(index));
  if (!b->hasState(kStateSelected)) b->setpressed();
}

int RadioGroup::store() {
  int index = selectedIndex();
  // Without a selection the variable keeps its old value.
  if (index < 0) return 0;
  if (variable != nullptr) *variable = static_cast<int16_t>(index);
  return 1;
}

}  // namespace tavik
