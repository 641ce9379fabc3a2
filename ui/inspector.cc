/*
 * Pops up a modal window that describes one object, from where the user can step outward through
 * its containers. Inspector::open creates the window; contentFor fills it, and its Container
 * button carries an InspectCommand that calls open again one level up. Constructor and destructor
 * mirror each other: each flips the highlight bit once and moves the popup's hold count by one.
 */
#include "ui/inspector.h"

#include "platform/terminal_keys.h"
#include "ui/application.h"
#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/command.h"
#include "ui/group.h"
#include "ui/popup_window.h"
#include "ui/text.h"

namespace tavik {
namespace {

class InspectCommand : public Command {
 public:
  explicit InspectCommand(VObject* object) : object_(object) {}
  int execute(const std::string&) override {
    Inspector::open(object_);
    return 1;
  }
  Command* clone() const override { return new InspectCommand(object_); }

 private:
  VObject* object_;
};

VObject* contentFor(VObject* object) {
  const uint16_t alignment = kAlignHExpand | kAlignVCenter;
  FramedButton* cancel = new FramedButton("Esc=Cancel", nullptr, kKeyEsc, FramedButton::kCancel);
  HCluster* buttons =
      object->container != nullptr
          ? new HCluster({new FramedButton("Container", new InspectCommand(object->container), 0),
                          cancel},
                         "HCluster", alignment)
          : new HCluster({cancel}, "HCluster", alignment);
  std::string text = object->describe();
  // One trailing newline goes, such as the one List::describe ends with.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return new VCluster({new MultiLineText(text), buttons}, "Inspector",
                      kAlignHExpand | kAlignTop, kFrameDouble | kFrameTitle);
}

// Flipping instead of setting means a second call restores the bit, whatever it was before the
// first.
void showChanged(VObject* object) {
  object->state ^= kStateHighlighted;
  object->setcFlag(kControlDirty);
}

}  // namespace

Inspector::Inspector(VObject* object)
    : Window(contentFor(object), kAlignLeft | kAlignTop, ColorDefault, "Inspector"),
      object(object) {
  // Null for a window of another kind; the destructor then has no count to give back.
  held_ = dynamic_cast<PopupWindow*>(object->window);
  if (held_ != nullptr) ++held_->hold;
  showChanged(object);
}

Inspector::~Inspector() {
  // Leave the stack first, so that the object repaints in front of nothing.
  if (application != nullptr) application->remove(this);
  if (held_ != nullptr) --held_->hold;
  showChanged(object);
}

void Inspector::open(VObject* object) {
  if (application == nullptr || object == nullptr) return;
  application->makeModal(new Inspector(object));
}

}  // namespace tavik
