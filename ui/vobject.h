#ifndef TAVIK_UI_VOBJECT_H_
#define TAVIK_UI_VOBJECT_H_

#include <cstdint>
#include <string>

#include "common/protected.h"
#include "ui/event.h"
#include "ui/rectangle.h"

namespace tavik {

class Group;
class Window;

// State word: how the object looks and behaves ("DFHSSATM", bit 0 first).
// The low three bits are the object's colour index into its window's set.
constexpr uint16_t kStateDisabled = 0x01;     // D
constexpr uint16_t kStateFocused = 0x02;      // F: shown focused
constexpr uint16_t kStateHighlighted = 0x04;  // H
constexpr uint16_t kStateShowFocus = 0x08;    // S: focus changes repaint it
constexpr uint16_t kStateSelected = 0x10;     // S: a pressed button
constexpr uint16_t kStateDefault = 0x20;      // A: its window's default object
constexpr uint16_t kStateTabStop = 0x40;      // T
constexpr uint16_t kStateMouseInside = 0x80;  // M
extern const char kStateLetters[];            // "DFHSSATM"

// Control word: what has to be done ("FSPDCPA", bit 0 first).
constexpr uint16_t kControlFocus = 0x01;     // F: has the focus or holds it
constexpr uint16_t kControlSize = 0x02;      // S: size changed
constexpr uint16_t kControlPosition = 0x04;  // P: position changed
constexpr uint16_t kControlDirty = 0x08;     // D: repaint all of it
constexpr uint16_t kControlChild = 0x10;     // C: a child must be repainted
constexpr uint16_t kControlPartial = 0x20;   // P: repaint the dirty area
constexpr uint16_t kControlActive = 0x40;    // A: takes input (or holds an object that does)
extern const char kControlLetters[];         // "FSPDCPA"

constexpr uint16_t kControlRepaint = kControlDirty | kControlChild | kControlPartial;

// Alignment word (align): bits 0-1 horizontal, bits 2-3 vertical.
constexpr uint16_t kAlignHCenter = 0;
constexpr uint16_t kAlignLeft = 1;
constexpr uint16_t kAlignRight = 2;
constexpr uint16_t kAlignHExpand = 3;
constexpr uint16_t kAlignVCenter = 0;
constexpr uint16_t kAlignTop = 4;
constexpr uint16_t kAlignBottom = 8;
constexpr uint16_t kAlignVExpand = 12;

// The letters of the set bits of a word, "-" for clear ones ("D-H-----").
// The text is static. Asserts "strlen(letters) <= bitsInAnUnsignedInt".
const char* flagLetters(unsigned word, const char* letters);

// The base of everything shown on the screen. Bounds are relative to the
// object's window, except for windows, whose bounds are absolute cells. An
// object is owned by the group that holds it; destroying it unlinks it.
class VObject : public Named {
 public:
  explicit VObject(std::string name);
  VObject(int width, int height, std::string name);
  VObject(int left, int top, int right, int bottom, std::string name);
  ~VObject() override;

  // Flag operations: setting and clearing control bits tells the container,
  // which is how repaints and the focus travel up to the window.
  void setcFlag(uint16_t bits);
  void clearcFlag(uint16_t bits);
  // Adds the part of r inside the bounds to the dirty area (nothing when the
  // whole object is dirty already).
  void invalidate(const Rectangle& r);
  void scrollDirtyArea(int dx, int dy);
  void fitInto(const Rectangle& r);

  int colourIndex() const { return state & 7; }
  bool hasControl(uint16_t bits) const { return (control & bits) != 0; }
  bool hasState(uint16_t bits) const { return (state & bits) != 0; }
  // True when this object is `ancestor` or lies inside it.
  bool isInside(const VObject* ancestor) const;

  // The virtual operations, in the order every visual object keeps.
  virtual void childChanged(VObject* child, uint16_t bits);
  virtual void childFlagsCleared(VObject* child, uint16_t bits);
  virtual void childDeleted(VObject* child);
  virtual void setWindow(Window* window);
  virtual void moveBy(int dx, int dy);
  virtual void setWidth(int w);
  virtual void setHeight(int h);
  virtual void align(uint16_t alignment, const Rectangle& r);
  virtual void paint();
  virtual int minWidth();
  virtual int minHeight();
  virtual int maxWidth();
  virtual int maxHeight();
  virtual void draw(const Rectangle& r);
  virtual int setfocus(int tab);
  virtual void resetfocus();
  virtual void clearfocus(VObject* from = nullptr);
  virtual int incfocus(int tab, bool backward);
  virtual int tabfocus(bool backward, bool wrap);
  virtual VObject* objectAt(Point p);
  virtual int handle(MouseEvent& event);
  virtual int move(MouseEvent& event);
  virtual int mouseEnter(MouseEvent& event);
  virtual int mouseLeave(MouseEvent& event);
  virtual int leftdown(MouseEvent& event);
  virtual int middledown(MouseEvent& event);
  virtual int rightdown(MouseEvent& event);
  virtual int leftup(MouseEvent& event);
  virtual int middleup(MouseEvent& event);
  virtual int rightup(MouseEvent& event);
  virtual int leftclick(MouseEvent& event);
  virtual int middleclick(MouseEvent& event);
  virtual int rightclick(MouseEvent& event);
  virtual int leftdoubleclick(MouseEvent& event);
  virtual int middledoubleclick(MouseEvent& event);
  virtual int rightdoubleclick(MouseEvent& event);
  virtual int inspect(MouseEvent& event);
  virtual int keypress(KeyboardEvent& event);
  virtual int hotkey(KeyboardEvent& event);
  virtual int breakPressed(InterruptEvent& event);
  virtual int criticalError(CriticalErrorEvent& event);
  virtual int help();
  // The inspector's text; a null label means the class's own ("VObject ",
  // "Group ", "Window ", "Button " ...).
  virtual std::string describe(const char* label = nullptr);
  virtual std::string nameText() const;
  // nameText and a line feed.
  void print(DiagnosticStream& stream) const override;

  Rectangle bounds;
  Group* container = nullptr;
  Window* window = nullptr;
  Rectangle dirty;
  uint16_t state = 0;
  uint16_t control = kControlDirty;

 protected:
  // The rectangle of a child's area as this object's invalidate expects it
  // (windows keep absolute cells, their children relative ones).
  virtual Rectangle childArea(const Rectangle& r) const { return r; }
  // Before bounds change: the container repaints the cells they leave.
  void boundsChanging();

  friend class Group;
};

// The base of every object that takes keyboard input: its control bit A is
// set from the start.
class ActiveObject : public VObject {
 public:
  explicit ActiveObject(std::string name) : VObject(std::move(name)) { control |= kControlActive; }
  ActiveObject(int width, int height, std::string name) : VObject(width, height, std::move(name)) {
    control |= kControlActive;
  }
  ActiveObject(int left, int top, int right, int bottom, std::string name)
      : VObject(left, top, right, bottom, std::move(name)) {
    control |= kControlActive;
  }
};

}  // namespace tavik

#endif  // TAVIK_UI_VOBJECT_H_
