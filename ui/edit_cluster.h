#ifndef TAVIK_UI_EDIT_CLUSTER_H_
#define TAVIK_UI_EDIT_CLUSTER_H_

#include <cstdint>
#include <initializer_list>
#include <string>

#include "ui/cluster.h"
#include "ui/field_link.h"

namespace tavik {

// Input controls with their prompts: a column "Prompts" of labels made from
// the fields' names, a 1 x 1 space, and a column "Fields", so each prompt
// stands left of its field. `links` holds every field's link, for a
// validating O.K. button (FramedButton::kValidatingAccept) or a reload
// button.
class EditCluster : public HCluster {
 public:
  EditCluster(std::initializer_list<FieldLink*> fields, std::string name = "EditCluster",
              uint16_t alignment = kAlignHExpand | kAlignVExpand, uint16_t frame = 0);

  // Appends a field and its prompt; the cluster lays itself out again.
  void addField(FieldLink* field);

  FieldLinkList links;
  VCluster* prompts;
  VCluster* fields;
};

// A column of input controls without prompts, with their links.
class EditVCluster : public VCluster {
 public:
  EditVCluster(std::initializer_list<FieldLink*> fields, std::string name = "EditVCluster",
               uint16_t alignment = kAlignHExpand | kAlignVExpand, uint16_t frame = 0);

  void addField(FieldLink* field);

  FieldLinkList links;
};

}  // namespace tavik

#endif  // TAVIK_UI_EDIT_CLUSTER_H_
