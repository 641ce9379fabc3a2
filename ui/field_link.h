#ifndef TAVIK_UI_FIELD_LINK_H_
#define TAVIK_UI_FIELD_LINK_H_

#include <vector>

namespace tavik {

class VObject;

// What every input control bound to a program variable offers, so that a
// cluster of them can be checked, stored and reloaded together.
class FieldLink {
 public:
  virtual ~FieldLink() = default;
  // Commits and validates the control's input; non-zero when valid.
  virtual int check() = 0;
  // Sets the control from its variable.
  virtual void reload() = 0;
  // Writes the control's value into its variable; 0 when it has none to
  // write.
  virtual int store() = 0;
  // The control itself, for layout.
  virtual VObject* controlOf() = 0;
};

// The links of a cluster (not owned: the controls are the cluster's
// children).
class FieldLinkList {
 public:
  void add(FieldLink* link) { links_.push_back(link); }
  int count() const { return static_cast<int>(links_.size()); }
  FieldLink* at(int index) const { return links_[index]; }

  // Every link's check, stopping at the first that fails (0).
  int checkAll();
  void reloadAll();
  // Every link's store; 0 when one of them failed.
  int storeAll();

 private:
  std::vector<FieldLink*> links_;
};

}  // namespace tavik

#endif  // TAVIK_UI_FIELD_LINK_H_
