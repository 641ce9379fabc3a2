/*
 * Drives a framed list of text items through keys, mouse events and direct calls, and checks its
 * selection, its top item and the cells it paints. build() puts the list at column 2, row 1, so
 * with the default four rows the items occupy screen rows 2 to 5 between the frame rows 1 and 6.
 * Input arrives either as an event dispatched at once or as a terminal script that app->run plays.
 * The last tests sort the item collection itself.
 */
#include "ui/list.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/terminal_keys.h"
#include "ui/mouse_source.h"
#include "ui/window.h"
#include "ui_fixture.h"

namespace tavik {
namespace {

// A list that counts what choosing and escaping do.
class CountingList : public List {
 public:
  using List::List;
  // The comma operator counts the call first and then returns the preset answer, so a test can
  // make choosing fail by setting activateAnswer to 0.
  int activate() override { return ++activated, activateAnswer; }
  int escape() override { return ++escaped, escapeAnswer; }
  int activated = 0;
  int escaped = 0;
  int activateAnswer = 1;
  int escapeAnswer = 1;
};

class ListTest : public UiTest {
 protected:
  void build(int items, int rows = 4, uint16_t frame = kFrameSingle) {
    for (int i = 0; i < items; ++i) collection.append(new TextItem("item" + std::to_string(i)));
    window = new Window(0, 0, 39, 19, nullptr, ColorDefault, "W");
    // The list works on the address of the fixture's collection, so a test can change the items
    // behind it and then call refresh().
    list = new CountingList(&collection, 10, rows, "L", frame);
    list->moveBy(2, 1);
    window->add(list);
    app->add(window);
    paintAll();
  }
  ~ListTest() override { collection.deleteAll(); }

  // The kind is an index into receivers: 0 to 3 are left down, up, click and double click, 4 to 7
  // the same for the right button, and kMove takes the move handler. The event bypasses the mouse
  // source, so no click is derived from a press and release here.
  int mouse(int kind, int x, int y) {
    static const MouseEvent::Receiver receivers[] = {
        &VObject::leftdown,  &VObject::leftup,   &VObject::leftclick,  &VObject::leftdoubleclick,
        &VObject::rightdown, &VObject::rightup,  &VObject::rightclick, &VObject::rightdoubleclick};
    MouseEvent event(kind, "test", kind == MouseEvent::kMove ? &VObject::move : receivers[kind]);
    event.x = static_cast<int16_t>(x);
    event.y = static_cast<int16_t>(y);
    int r = event.dispatch(nullptr);
    paintAll();
    return r;
  }

  // Through the mouse source: the pointer goes to a frame row, the button
  // goes down there and stays 200 ms, then comes up.
  void holdOnFrameRow(int y) {
    term.mouse(0, 5, y);
    term.mouse(1, 5, y);
    term.delay(200);
    term.mouse(0, 5, y);
    app->run(nullptr);
  }

  // The text of list row i (0 = first item row), without the frame.
  std::string shown(int i) const { return row(2 + i, 3, 10); }

  LCollectionOf<TextItem> collection;
  Window* window = nullptr;
  CountingList* list = nullptr;
};

TEST_F(ListTest, DrawsItemsInsideTheFrameAndMarksTheSelectedOne) {
  build(3);
  EXPECT_EQ(row(1, 2, 12), "\xda\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xbf");
  EXPECT_EQ(shown(0), "item0     ");  // focus selected the top item
  EXPECT_EQ(row(2, 2, 1), "\x1a");
  // The selected row is coloured over its full inner width, columns 3 to 12, while the marker
  // replaces the frame cell in column 2.
  EXPECT_EQ(term.attribute(3, 2), ColorDefault[4]);
  EXPECT_EQ(term.attribute(12, 2), ColorDefault[4]);
  EXPECT_EQ(shown(1), "item1     ");
  EXPECT_EQ(row(3, 2, 1), "\xb3");
  EXPECT_EQ(term.attribute(3, 3), ColorDefault[0]);
  EXPECT_EQ(shown(3), "          ");
}

TEST_F(ListTest, KeysMoveTheSelectionAndTheTop) {
  // Ten items in four rows let top run from 0 to 6. PgDn from 5, 5 shows items 5 to 8, selects the
  // old last row 8 and stops top at 6. PgUp from 6, 2 selects the old top row 2 and would put top
  // at 2 - 3 = -1, so it stays at 0.
  const struct {
    int selected, top;
    uint16_t key;
    int wantSelected, wantTop;
  } cases[] = {
      {3, 0, kKeyDown, 4, 1},  {9, 6, kKeyDown, 9, 6},  {0, 0, kKeyUp, 0, 0},
      {4, 1, kKeyUp, 3, 1},    {1, 1, kKeyUp, 0, 0},    {5, 2, kKeyHome, 0, 0},
      {0, 0, kKeyEnd, 9, 6},   {0, 0, kKeyPgDn, 3, 3},  // the old last row becomes the top row
      // exactly one item below the page: scrolls by one
      {5, 5, kKeyPgDn, 8, 6},  {7, 6, kKeyPgDn, 7, 6},  {4, 4, kKeyPgUp, 4, 1},
      {2, 0, kKeyPgUp, 2, 0},  {6, 2, kKeyPgUp, 2, 0},
  };
  build(10);
  for (const auto& c : cases) {
    list->top = c.top;
    list->selected = c.selected;
    // Writing top and selected directly changes nothing on the screen, so a full repaint is
    // requested first; otherwise a scroll would move rows left over from the previous case.
    list->setcFlag(kControlDirty);
    paintAll();
    EXPECT_EQ(key(c.key), 1);
    EXPECT_EQ(list->selected, c.wantSelected) << "from " << c.selected << " key " << c.key;
    EXPECT_EQ(list->top, c.wantTop) << "from " << c.selected << " key " << c.key;
    EXPECT_EQ(shown(0), "item" + std::to_string(c.wantTop) + "     ");
    EXPECT_EQ(row(2 + c.wantSelected - c.wantTop, 2, 1), "\x1a");
  }
}

TEST_F(ListTest, EmptyListIsThreeByThreeAndEnterEscapes) {
  build(0);
  list->setWidth(list->minWidth());
  list->setHeight(list->maxHeight());
  paintAll();
  EXPECT_EQ(list->bounds.width(), 3);
  EXPECT_EQ(list->bounds.height(), 3);
  EXPECT_EQ(row(1, 2, 3), "\xda\xc4\xbf");
  EXPECT_EQ(row(2, 2, 3), "\xb3 \xb3");
  // End is still answered with 1 although there is nothing to select, and selected stays at -1,
  // the value for no selection. Enter then skips activate() and goes straight to escape().
  EXPECT_EQ(key(kKeyEnd), 1);
  EXPECT_EQ(list->selected, -1);
  key(kKeyEnter);
  EXPECT_EQ(list->activated, 0);
  EXPECT_EQ(list->escaped, 1);
}

TEST_F(ListTest, EnterChoosesAndFallsBackToEscape) {
  build(3);
  key(kKeyEnter);
  EXPECT_EQ(list->activated, 1);
  EXPECT_EQ(list->escaped, 0);
  list->activateAnswer = 0;
  key(kKeyCtrlJ);
  EXPECT_EQ(list->activated, 2);
  EXPECT_EQ(list->escaped, 1);
  key(kKeyEsc);
  EXPECT_EQ(list->escaped, 2);
}

TEST_F(ListTest, SmallScrollMovesTheScreenAndRepaintsOnlyTheNewRow) {
  build(10);
  // Item 3 is on the last visible row, so Down has to scroll by one. The event is dispatched by
  // hand because the screen must be read before paintAll() runs.
  list->select(3);
  paintAll();
  KeyboardEvent event;
  event.key = kKeyDown;
  event.dispatch(nullptr);
  // Before any repaint the rows already moved on the screen.
  EXPECT_EQ(shown(0), "item1     ");
  EXPECT_EQ(shown(2), "item3     ");
  EXPECT_TRUE(list->hasControl(kControlPartial));
  EXPECT_FALSE(list->hasControl(kControlDirty));
  // With top now 1, item3 sits on row 2 + 3 - 1 = 4 and item4 on row 5. The window starts at 0,0,
  // so these screen rows are also the numbers in dirty.
  EXPECT_EQ(list->dirty.top, 4);  // the old and the new row, moved with the scroll
  EXPECT_EQ(list->dirty.bottom, 5);
  paintAll();
  EXPECT_EQ(shown(3), "item4     ");
  EXPECT_EQ(row(5, 2, 1), "\x1a");
  EXPECT_EQ(row(4, 2, 1), "\xb3");
}

TEST_F(ListTest, ScrollUnderACoveringWindowRepaintsInstead) {
  build(10);
  list->select(3);
  // The cover starts at column 8, row 2, on top of the item rows, so shifting screen lines would
  // drag its cells along. focusTo gives the keys back to the list after the cover was added.
  Window* cover = new Window(8, 2, 20, 3, nullptr, ColorAlert, "cover");
  app->add(cover);
  app->focusTo(list);
  paintAll();
  KeyboardEvent event;
  event.key = kKeyDown;
  event.dispatch(nullptr);
  EXPECT_EQ(shown(0), "item0     ");  // nothing moved on the screen
  paintAll();
  EXPECT_EQ(row(2, 3, 5), "item1");
  EXPECT_EQ(row(5, 3, 5), "item4");
  EXPECT_EQ(term.attribute(9, 2), ColorAlert[0]);  // the cover is intact
  EXPECT_EQ(row(2, 8, 2), "  ");
}

TEST_F(ListTest, RefreshAfterTheItemsShrank) {
  build(10);
  list->top = 6;
  list->selected = 9;
  for (int i = 0; i < 5; ++i) delete collection.removeFirst();
  // Five items remain, so both top 6 and selected 9 lie past the end. refresh() drops the
  // selection and returns top to 0, not to 1, the highest top that five items in four rows would
  // allow.
  list->refresh();
  paintAll();
  EXPECT_EQ(list->top, 0);
  EXPECT_EQ(list->selected, -1);
  EXPECT_EQ(shown(0), "item5     ");
}

TEST_F(ListTest, MouseDownSelectsAndHoldingOnTheBottomFrameScrollsToTheEnd) {
  build(10);
  int x = 5;
  term.mouse(1, x, 3);  // row of item1
  // The callbacks run at their place in the script and so see the state between press and release;
  // once app->run returns, the capture is gone.
  term.then([&] {
    EXPECT_EQ(list->selected, 1);
    EXPECT_EQ(capturedObject(), list);
  });
  term.mouse(1, x, 6);  // the bottom frame row
  term.delay(200);
  term.then([&] {
    EXPECT_EQ(list->selected, 9);
    EXPECT_EQ(list->top, 6);
  });
  term.mouse(0, x, 6);
  term.then([&] { EXPECT_EQ(capturedObject(), nullptr); });
  app->run(nullptr);
}

TEST_F(ListTest, HoldingTheButtonDownOnTheBottomFrameRowScrollsToTheEnd) {
  build(10);
  holdOnFrameRow(6);
  EXPECT_EQ(list->selected, 9);
  EXPECT_EQ(list->top, 6);
  EXPECT_EQ(capturedObject(), nullptr);
}

TEST_F(ListTest, HoldingTheButtonDownOnTheTopFrameRowScrollsToTheStart) {
  build(10);
  list->select(9);
  paintAll();
  holdOnFrameRow(1);
  EXPECT_EQ(list->selected, 0);
  EXPECT_EQ(list->top, 0);
}

// Two clicks on one row through the mouse source, `gapMs` apart.
class ListClickTest : public ListTest, public testing::WithParamInterface<int> {};

TEST_P(ListClickTest, TwoClicksWithinHalfASecondChooseTheRow) {
  build(10);
  term.click(5, 4);
  term.delay(GetParam());
  term.click(5, 4);
  app->run(nullptr);
  EXPECT_EQ(list->selected, 2);
  // Gaps of 0 and 400 ms activate once, 600 ms leaves two single clicks. Item 2 is selected either
  // way, as row 4 is two below the first item row.
  EXPECT_EQ(list->activated, GetParam() <= 500 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Gaps, ListClickTest, testing::Values(0, 400, 600));

TEST_F(ListTest, PointerLeavingWhileHeldUnselects) {
  build(10);
  mouse(0, 5, 3);
  EXPECT_EQ(list->selected, 1);
  // Column 30 is right of the list, whose frame ends at column 13. The release out there must
  // still end the capture.
  mouse(MouseEvent::kMove, 30, 3);
  EXPECT_EQ(list->selected, -1);
  mouse(1, 30, 3);
  EXPECT_EQ(capturedObject(), nullptr);
}

TEST_F(ListTest, DoubleClickOnTheSelectedRowChoosesAndRightClickEscapes) {
  build(10);
  mouse(0, 5, 4);
  mouse(1, 5, 4);
  EXPECT_EQ(list->selected, 2);
  // Row 5 holds item 3 while item 2 is selected, so this double click must not choose anything.
  mouse(3, 5, 5);  // not the selected row
  EXPECT_EQ(list->activated, 0);
  mouse(3, 5, 4);
  EXPECT_EQ(list->activated, 1);
  mouse(6, 5, 4);
  EXPECT_EQ(list->escaped, 1);
}

int byText(const TextItem* a, const TextItem* b) { return a->text().compare(b->text()); }
// Items with the same first letter compare as equal, which makes the insertion order visible: b2
// has to land behind b1.
int byFirstLetter(const TextItem* a, const TextItem* b) { return a->text()[0] - b->text()[0]; }

TEST_F(ListTest, InsertSortedKeepsEqualItemsInTheirOrder) {
  LCollectionOf<TextItem> c(byFirstLetter);
  for (const char* t : {"b1", "a1", "b2", "c1", "a2"}) List::insertSorted(c, new TextItem(t));
  std::string order;
  for (int i = 0; i < c.count(); ++i) order += c.at(i)->text() + " ";
  EXPECT_EQ(order, "a1 a2 b1 b2 c1 ");
  c.setComparison(byText);
  List::sort(c);
  EXPECT_EQ(c.at(4)->text(), "c1");
  c.deleteAll();
}

// A comparison function gets no argument besides the two items, so nestedSort finds the collection
// for its second sort through this global.
LCollectionOf<TextItem>* g_inner = nullptr;
int nestedSort(const TextItem*, const TextItem*) {
  List::sort(*g_inner);
  return 0;
}

TEST(ListSortDeathTest, SortInsideASortAsserts) {
  LCollectionOf<TextItem> outer(nestedSort);
  LCollectionOf<TextItem> inner;
  g_inner = &inner;
  outer.append(new TextItem("a"));
  outer.append(new TextItem("b"));
  // Two items are needed to make the sort call its comparison. The statement dies in a child
  // process, so outer still holds its items here and must free them.
  EXPECT_DEATH(List::sort(outer), "sortedCollection == 0");
  outer.deleteAll();
}

}  // namespace
}  // namespace tavik
