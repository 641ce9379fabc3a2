#ifndef TAVIK_UI_GROUP_H_
#define TAVIK_UI_GROUP_H_

#include <initializer_list>

#include "common/collection.h"
#include "ui/vobject.h"

namespace tavik {

// A visual object that holds children: it owns and deletes them, passes
// geometry, painting and focus to them, and walks Tab and the arrow keys
// over them. `current` is the child that last had the focus.
class Group : public VObject {
 public:
  explicit Group(std::string name) : VObject(std::move(name)) {}
  Group(int left, int top, int right, int bottom, std::string name)
      : VObject(left, top, right, bottom, std::move(name)) {}
  ~Group() override;

  void childChanged(VObject* child, uint16_t bits) override;
  void childDeleted(VObject* child) override;
  void setWindow(Window* window) override;
  void moveBy(int dx, int dy) override;
  void paint() override;
  int minWidth() override;
  int minHeight() override;
  int maxWidth() override;
  int maxHeight() override;
  void draw(const Rectangle& r) override;
  int setfocus(int tab) override;
  void resetfocus() override;
  void clearfocus(VObject* from = nullptr) override;
  int incfocus(int tab, bool backward) override;
  int tabfocus(bool backward, bool wrap) override;
  VObject* objectAt(Point p) override;
  int hotkey(KeyboardEvent& event) override;
  std::string describe(const char* label = nullptr) override;

  // Operations after the VObject slots.
  virtual void add(VObject* child);
  virtual void arrange();
  virtual int remove(VObject* child);
  virtual void childRemoved();

  // Adds each child in order, then arranges once.
  void addAll(std::initializer_list<VObject*> children);
  void addAll(const Collection& children);

  int count() const { return children.count(); }
  VObject* child(int index) const { return children.at(index); }

  LCollectionOf<VObject> children;
  VObject* current = nullptr;

 protected:
  // Draws the children that meet r after the background (Group drawing).
  void drawChildren(const Rectangle& r);
};

}  // namespace tavik

#endif  // TAVIK_UI_GROUP_H_
