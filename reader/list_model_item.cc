/*
 * Presents a model's rows to the list base class through one reusable row object. The collection
 * serves only to give the base its row count, while text, widths and the disabled state are asked
 * of the model when needed. Changes made through the list are pushed to the model, and reload and
 * follow pull the model's state back.
 */
#include "reader/list_model_item.h"

#include "common/unicode_text.h"
#include "reader/list_model.h"
#include "ui/window.h"

namespace tavik {
class ModelList::RowItem : public Protected, public ListItem {
 public:
  explicit RowItem(const ListModel& model) : model_(model) {}

  void bind(int index) { index_ = index; }

  void drawItem(Window* window, const Rectangle& row, const Rectangle& clip,
                int colourIndex) override {
    if (model_.itemDisabled(index_)) colourIndex |= 1;
    std::string text = model_.itemText(index_);
    // Cut in cells, never inside a character.
    text.resize(cutToCells(text, row.width()).size());
    writeClipped(window, text, colourIndex, row.left, row.top, clip);
  }
  int itemWidth() override { return model_.itemWidth(index_); }
  int itemMaxWidth() override { return model_.itemMaxWidth(index_); }

 private:
  const ListModel& model_;
  int index_ = 0;
};

ModelList::ModelList(ListModel& model, std::string name, uint16_t frame)
    : List(nullptr, std::move(name), frame), model_(model), item_(std::make_unique<RowItem>(model)) {
  // The collection is constructed after the base class, so it can be attached only here, before
  // reload fills it.
  items = &rows_;
  reload();
}

// Defined where RowItem is complete, as unique_ptr needs to delete it.
ModelList::~ModelList() = default;

void ModelList::reload() {
  int wanted = model_.itemCount();
  while (rows_.count() > wanted) rows_.removeFirst();
  if (rows_.count() < wanted) {
    // One allocation instead of growing five slots at a time.
    rows_.reserve(wanted - rows_.count());
    while (rows_.count() < wanted) {
      // A failed append ends the loop, leaving fewer rows than the model has.
      if (rows_.append(&placeholder_) == nullptr) break;
    }
  }
  refresh();
  follow();
}

void ModelList::follow() {
  int wanted = model_.selected();
  if (wanted != selected) {
    if (wanted < 0 || wanted >= count()) {
      // The qualified call bypasses the override, so the model's own selection is not touched.
      List::unselect();
    } else {
      // The list's select unselects the old row through the virtual
      // unselect, which clears the model's selection: give it back.
      List::select(wanted);
      model_.select(wanted);
    }
  }
  setcFlag(kControlDirty);
}

int ModelList::select(int index) {
  // The base goes first because it clears the model's selection on the way.
  int r = List::select(index);
  if (r) model_.select(index);
  return r;
}

void ModelList::unselect() {
  List::unselect();
  model_.unselect();
}

// After itemAt(2) and itemAt(5), both pointers are the same object and draw row 5.
ListItem* ModelList::itemAt(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  item_->bind(index);
  return item_.get();
}

}  // namespace tavik
