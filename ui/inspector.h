#ifndef TAVIK_UI_INSPECTOR_H_
#define TAVIK_UI_INSPECTOR_H_

#include "ui/window.h"

namespace tavik {

class PopupWindow;

// The "Inspector" window (Alt + left click): the description of one object
// (VObject::describe), a "Container" button that inspects the object's
// container on top of this one, and "Esc=Cancel". While it is open the
// object is shown with its highlight bit inverted, and a popup window
// holding the object stays open. It is the modal window; a close command
// deletes it, which puts the object's look back.
class Inspector : public Window {
 public:
  explicit Inspector(VObject* object);
  ~Inspector() override;
  Inspector(const Inspector&) = delete;
  Inspector& operator=(const Inspector&) = delete;

  // Opens an inspector on the object as the application's modal window.
  static void open(VObject* object);

  VObject* const object;

 private:
  PopupWindow* held_ = nullptr;
};

}  // namespace tavik

#endif  // TAVIK_UI_INSPECTOR_H_
