#pragma once

#include <memory>
#include <string>

#include "common/collection.h"
#include "ui/list.h"
#include "ui/list_item.h"

namespace tavik {

class ListModel;

// A framework list that shows a reader model (groups, threads, article
// lines) without one object per row: its collection holds one shared
// placeholder per row, and itemAt hands out one reusable item bound to the
// row asked for, valid until the next itemAt. A model of 10,000 threads
// costs one pointer per row.
//
// The selection is kept in both: the list's moves are passed to the model,
// and `follow` takes the model's own moves (next unread thread ...) back.
// The model must outlive the list.
class ModelList : public List {
 public:
  ModelList(ListModel& model, std::string name, uint16_t frame);
  ~ModelList() override;

  ListModel& model() const { return model_; }

  // After the model's rows were added or removed: rebuilds the rows and
  // follows the selection.
  void reload();
  // Shows the model's selection and repaints every row.
  void follow();

  int select(int index) override;
  void unselect() override;
  ListItem* itemAt(int index) const override;

 private:
  class RowItem;

  ListModel& model_;
  Protected placeholder_;  // what every row of rows_ points to
  Collection rows_;
  std::unique_ptr<RowItem> item_;
};

}  // namespace tavik
