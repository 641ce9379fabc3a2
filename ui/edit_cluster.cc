/*
 * Builds input forms from field links. Each link is kept in `links` while its control, and in the
 * prompted form a label with the control's name, joins the layout. The prompt and field columns
 * get one entry per link in the same order, which is what pairs them.
 */
#include "ui/edit_cluster.h"

#include "ui/frame_objects.h"
#include "ui/text.h"

namespace tavik {

EditCluster::EditCluster(std::initializer_list<FieldLink*> list, std::string name,
                         uint16_t alignment, uint16_t frame)
    : HCluster({}, std::move(name), alignment, frame) {
  prompts = new VCluster({}, "Prompts", kAlignLeft | kAlignTop);
  fields = new VCluster({}, "Fields", kAlignLeft | kAlignTop);
  add(prompts);
  add(new Space(1, 1));
  add(fields);
  for (FieldLink* field : list) {
    links.add(field);
    prompts->add(new Label(field->controlOf()->name()));
    fields->add(field->controlOf());
  }
  // The two columns are laid out first, then the row that holds them.
  prompts->arrange(true);
  fields->arrange(true);
  arrange(true);
}

void EditCluster::addField(FieldLink* field) {
  links.add(field);
  prompts->add(new Label(field->controlOf()->name()));
  fields->add(field->controlOf());
  prompts->arrange(true);
  fields->arrange(true);
  arrange(true);
}

EditVCluster::EditVCluster(std::initializer_list<FieldLink*> list, std::string name,
                           uint16_t alignment, uint16_t frame)
    : VCluster({}, std::move(name), alignment, frame) {
  for (FieldLink* field : list) {
    links.add(field);
    add(field->controlOf());
  }
  arrange(true);
}

void EditVCluster::addField(FieldLink* field) {
  links.add(field);
  add(field->controlOf());
  arrange(true);
}

}  // namespace tavik
