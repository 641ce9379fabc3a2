/*
 * Checks how groups pass focus and repainting through a tree of objects, and how objects are
 * aligned. The fixture puts a window on the application with leaves beside and inside a nested
 * group, then paints once so that tests start with nothing pending. Focus is followed through
 * app->focus, the current pointers and the control flags along the path. Painting is followed
 * through draw counters and the terminal's cells.
 */
#include "ui/group.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal_keys.h"
#include "ui/window.h"
#include "ui_fixture.h"

namespace tavik {
namespace {

// A field that counts its paints.
class Field : public ActiveObject {
 public:
  // Four cells wide and one row high. Passing an extraState without kStateShowFocus gives a field
  // that takes focus but has no look of its own for it.
  Field(std::string name, int x, int y, uint16_t extraState = kStateTabStop | kStateShowFocus)
      : ActiveObject(x, y, x + 3, y, std::move(name)) {
    state |= extraState;
  }
  void draw(const Rectangle& r) override {
    ++draws;
    VObject::draw(r);
  }
  int draws = 0;
};

class GroupTest : public UiTest {
 protected:
  // The order of the add calls sets the Tab order: a, then b and c inside inner, then d. The
  // window goes to the application last, when its children are in place to receive focus.
  GroupTest() {
    window = new Window(0, 0, 39, 9, nullptr, ColorDefault, "W");
    a = new Field("a", 1, 1);
    inner = new Group(1, 2, 20, 4, "inner");
    b = new Field("b", 1, 2);
    c = new Field("c", 1, 3);
    d = new Field("d", 1, 5);
    inner->add(b);
    inner->add(c);
    window->add(a);
    window->add(inner);
    window->add(d);
    app->add(window);
    paintAll();
  }

  std::string focused() const { return app->focus ? app->focus->name() : "none"; }

  Window* window;
  Field* a;
  Group* inner;
  Field* b;
  Field* c;
  Field* d;
};

TEST_F(GroupTest, AddingAWindowFocusesItsFirstActiveObject) {
  EXPECT_EQ(focused(), "a");
  EXPECT_TRUE(a->hasControl(kControlFocus));
  EXPECT_TRUE(a->hasState(kStateFocused));
  EXPECT_TRUE(window->hasControl(kControlFocus));
  EXPECT_EQ(window->current, a);
}

TEST_F(GroupTest, TabWalksDepthFirstAndWrapsAtTheWindow) {
  std::vector<std::string> seen;
  for (int i = 0; i < 5; ++i) {
    window->tabfocus(false, true);
    seen.push_back(focused());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"b", "c", "d", "a", "b"}));
}

// Going backwards enters inner at its last child, so d is followed by c and not by b.
TEST_F(GroupTest, ShiftTabFromTheFirstStopLandsOnTheLast) {
  window->tabfocus(true, true);
  EXPECT_EQ(focused(), "d");
  window->tabfocus(true, true);
  EXPECT_EQ(focused(), "c");
  EXPECT_FALSE(a->hasControl(kControlFocus));
  EXPECT_FALSE(a->hasState(kStateFocused));
  EXPECT_TRUE(inner->hasControl(kControlFocus));
}

TEST_F(GroupTest, FocusLeavingAGroupClearsItsPath) {
  b->setfocus(1);
  EXPECT_TRUE(inner->hasControl(kControlFocus));
  d->setfocus(1);
  EXPECT_FALSE(inner->hasControl(kControlFocus));
  EXPECT_FALSE(b->hasControl(kControlFocus));
  EXPECT_EQ(window->current, d);
}

TEST_F(GroupTest, FocusRepaintsOnlyObjectsThatShowIt) {
  Field* plain = new Field("plain", 10, 7, kStateTabStop);
  window->add(plain);
  // Flushes the paint caused by adding the field, so that the counter read next is stable.
  paintAll();
  int before = plain->draws;
  plain->setfocus(1);
  paintAll();
  EXPECT_EQ(plain->draws, before);
  EXPECT_FALSE(plain->hasState(kStateFocused));
  int aBefore = a->draws;
  a->setfocus(1);
  paintAll();
  // One more paint for gaining focus; the repaint for losing it was done before aBefore was read.
  EXPECT_EQ(a->draws, aBefore + 1);
  EXPECT_EQ(term.attribute(1, 1), ColorDefault[2]);
}

// The focus does not move on to the sibling c. After remove the object has no container, so the
// test deletes it itself.
TEST_F(GroupTest, RemovingTheFocusedCurrentChildLeavesNoFocus) {
  b->setfocus(1);
  inner->remove(b);
  EXPECT_EQ(inner->current, nullptr);
  EXPECT_EQ(app->focus, nullptr);
  EXPECT_EQ(b->container, nullptr);
  delete b;
}

TEST_F(GroupTest, RepeatedInvalidationsMergeIntoOneRepaint) {
  int before = a->draws;
  a->setcFlag(kControlDirty);
  a->setcFlag(kControlDirty);
  a->invalidate(Rectangle(0, 0, 5, 5));  // already wholly dirty: no dirty area
  EXPECT_FALSE(a->hasControl(kControlPartial));
  // The window carries a mark that something below it needs painting, which leads the paint pass
  // down to a.
  EXPECT_TRUE(window->hasControl(kControlChild));
  paintAll();
  EXPECT_EQ(a->draws, before + 1);
  EXPECT_FALSE(window->hasControl(kControlRepaint));
}

// d covers columns 1 to 4 of row 5. The two areas come down to columns 1 and 3-4, and their union
// is columns 1-4, including column 2, which neither named.
TEST_F(GroupTest, InvalidateKeepsTheUnionInsideTheBounds) {
  d->invalidate(Rectangle(0, 5, 1, 5));
  d->invalidate(Rectangle(3, 5, 30, 9));
  EXPECT_TRUE(d->hasControl(kControlPartial));
  EXPECT_EQ(d->dirty, Rectangle(1, 5, 4, 5));
}

TEST_F(GroupTest, AMovedChildLeavesNoTrail) {
  screen->putText("#", 1, 0x07, 2, 5);
  // d covers cells 1-4 of row 5; paint something there through it.
  window->writeText("dddd", 4, 0, 1, 5);
  d->moveBy(10, 0);
  paintAll();
  EXPECT_EQ(row(5, 1, 4), "    ");
  // The vacated cells belong to the window again and take its first colour.
  EXPECT_EQ(term.attribute(1, 5), window->colours[0]);
}

TEST_F(GroupTest, IncfocusWithOneChildDelegatesToIt) {
  Group* solo = new Group(0, 8, 10, 8, "solo");
  Field* only = new Field("only", 0, 8);
  solo->add(only);
  window->add(solo);
  // A leaf's incfocus answers 0.
  EXPECT_EQ(solo->incfocus(0, false), 0);
  EXPECT_EQ(inner->incfocus(1, false), 1);  // inner has two: b, the first, takes it
  EXPECT_EQ(focused(), "b");
  EXPECT_EQ(inner->incfocus(1, false), 1);
  EXPECT_EQ(focused(), "c");
  EXPECT_EQ(inner->incfocus(1, false), 1);  // wraps
  EXPECT_EQ(focused(), "b");
}

TEST_F(GroupTest, TabStopGroupIsOneStopAndRefusesArrowFocus) {
  inner->state |= kStateTabStop;
  b->state &= ~kStateTabStop;
  c->state &= ~kStateTabStop;
  // An argument of 0 is refused by a group that is itself a Tab stop, while Tab can still enter it
  // and lands on its first child.
  EXPECT_EQ(inner->setfocus(0), 0);
  window->tabfocus(false, true);
  EXPECT_EQ(focused(), "b");
  window->tabfocus(false, true);
  EXPECT_EQ(focused(), "d");  // Tab leaves the stop as a whole
}

TEST(AlignTest, CentredAndExpanded) {
  VObject o(4, 2, "o");
  o.align(kAlignHCenter | kAlignTop, Rectangle(10, 0, 15, 9));
  EXPECT_EQ(o.bounds.left, 11);  // two wider: one on each side
  o.align(kAlignHCenter | kAlignTop, Rectangle(10, 0, 14, 9));
  EXPECT_EQ(o.bounds.left, 10);  // one wider: none on the left
  // Right and bottom edges are inclusive: for a 4 by 2 object, left is 9 - 4 + 1 = 6 and top is 9
  // - 2 + 1 = 8.
  o.align(kAlignRight | kAlignBottom, Rectangle(0, 0, 9, 9));
  EXPECT_EQ(o.bounds, Rectangle(6, 8, 9, 9));
  o.align(kAlignHExpand | kAlignVExpand, Rectangle(2, 3, 12, 5));
  EXPECT_EQ(o.bounds, Rectangle(2, 3, 12, 5));
}

// The lowest bit is the leftmost letter and clear bits show as "-". 0x05 has bits 0 and 2 set,
// 0x48 bits 3 and 6.
TEST(FlagLettersTest, LettersForSetBits) {
  EXPECT_STREQ(flagLetters(0x05, kStateLetters), "D-H-----");
  EXPECT_STREQ(flagLetters(0x48, kControlLetters), "---D--A");
}

}  // namespace
}  // namespace tavik
