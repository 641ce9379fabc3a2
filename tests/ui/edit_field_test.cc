/*
 * Checks text fields, numeric fields, character sets and the history list, mostly by sending keys
 * to a focused field and comparing text, cursor and screen. A field edits its own copy; the
 * caller's buffer or number changes at store. A newly focused field is fresh, so the first
 * character typed replaces the whole text, while a cursor key keeps it. Dialog tests script their
 * keys first and then run the dialog, whose button checks the linked fields before storing them.
 */
#include "ui/edit_field.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/terminal_keys.h"
#include "ui/application.h"
#include "ui/button.h"
#include "ui/char_set.h"
#include "ui/edit_cluster.h"
#include "ui/framed_window.h"
#include "ui/numeric_field.h"
#include "ui/popup_window.h"
#include "ui/window.h"
#include "ui/cluster.h"
#include "ui_fixture.h"

namespace tavik {
namespace {

constexpr uint16_t kBs = kKeyBackspace;
// Control characters are the letter's position in the alphabet; R is the 18th.
constexpr uint16_t kCtrlR = 18;

class EditFieldTest : public UiTest {
 protected:
  // Places the field at column 2, row 1 of the screen and gives it the focus. It returns the
  // pointer in its own type, so tests can call members of the derived fields.
  template <class Field>
  Field* show(Field* field) {
    window = new Window(0, 0, 39, 9, nullptr, ColorDefault, "W");
    field->moveBy(2, 1);
    window->add(field);
    app->add(window);
    paintAll();
    return field;
  }

  Window* window = nullptr;
};

// A hyphen at the start or end of a set stands for itself, between two characters it makes a
// range. A set counts as all upper or all lower when its letters have one case; digits alone are
// neither.
TEST(CharSetTest, SinglesRangesAndCase) {
  CharSet digits("-0-9");
  EXPECT_TRUE(digits.allows('-'));
  EXPECT_TRUE(digits.allows('0'));
  EXPECT_TRUE(digits.allows('9'));
  EXPECT_FALSE(digits.allows('a'));
  EXPECT_FALSE(digits.allUpper());
  EXPECT_FALSE(digits.allLower());
  EXPECT_TRUE(CharSet("A-Z0-9.").allUpper());
  EXPECT_TRUE(CharSet("a-z_").allLower());
  EXPECT_FALSE(CharSet("A-Za-z").allUpper());
  EXPECT_FALSE(CharSet("A-Za-z").allLower());
  EXPECT_TRUE(CharSet("a-z-").allows('-'));
  CharSet any("");
  EXPECT_TRUE(any.allows('x'));
  EXPECT_TRUE(any.allows(0xe9));
  EXPECT_FALSE(any.allows(1));
  EXPECT_FALSE(any.allows(27));
}

// Each row gives a start text, the mode, the keys and the result. In overwrite mode Backspace in
// mid-text just moves left, while at the end it deletes. Typing x and y on the last letter of
// "hello" gives "hellx": x replaces o, then the text is full and y is refused. Ctrl+Left stops
// after the previous word, so "ab cd" goes from 5 to 2, while Ctrl+Right goes to the start of the
// next, from 0 to 3.
TEST_F(EditFieldTest, KeysOfTheTable) {
  const struct {
    const char* start;
    bool insert;
    std::vector<uint16_t> keys;
    const char* text;
    int cursor;
  } cases[] = {
      {"hello", false, {'x'}, "x", 1},  // fresh: the first character replaces all
      {"hello", false, {kKeyRight, 'x'}, "hxllo", 2},
      {"hello", true, {kKeyRight, 'x'}, "hello", 1},  // insert at capacity is refused
      {"hell", true, {kKeyRight, 'x'}, "hxell", 2},
      {"hello", false, {kKeyRight, kKeyRight, kBs}, "hello", 1},
      {"hello", false, {kKeyEnd, kBs}, "hell", 4},
      {"hello", true, {kKeyRight, kKeyRight, kBs}, "hllo", 1},
      {"hello", false, {kBs}, "hello", 0},
      {"hello", false, {kKeyDel}, "ello", 0},
      {"hello", false, {kKeyEnd, kKeyLeft, 'x'}, "hellx", 5},
      {"hello", false, {kKeyEnd, kKeyLeft, 'x', 'y'}, "hellx", 5},
      {"hello", false, {kKeyLeft}, "hello", 0},
      {"hello", false, {kKeyEnd, kKeyRight}, "hello", 5},
      {"hello", false, {kKeyEnd, kKeyHome}, "hello", 0},
      {"hell", false, {kKeyIns, kKeyRight, 'x'}, "hxell", 2},
      {"hello", false, {kKeyRight, kKeyRight, 0x7500}, "he", 2},  // Ctrl+End
      {"hello", false, {kKeyRight, kKeyRight, 0x7700}, "llo", 0},  // Ctrl+Home
      {"ab cd", false, {kKeyEnd, kKeyCtrlLeft}, "ab cd", 2},
      {"ab cd", false, {kKeyEnd, kKeyCtrlLeft, kKeyCtrlLeft}, "ab cd", 0},
      {"ab cd", false, {kKeyCtrlRight}, "ab cd", 3},
      {"ab cd", false, {kKeyCtrlRight, kKeyCtrlRight}, "ab cd", 5},
      {"hello", false, {kKeyRight, 'x', 'y', kCtrlR}, "hello", 0},
  };
  for (const auto& c : cases) {
    char buffer[6];
    std::strcpy(buffer, c.start);
    // Set before the field is made, which takes its starting mode from it.
    EditField::insertByDefault = c.insert;
    EditField* field = new EditField(buffer, 5, "F");
    show(field);
    ASSERT_EQ(app->focus, field);
    for (uint16_t k : c.keys) key(k);
    EXPECT_EQ(field->text(), c.text) << c.start << " " << c.keys.size();
    EXPECT_EQ(field->cursor(), c.cursor) << c.start << " " << c.keys.size();
    EXPECT_STREQ(buffer, c.start);  // only store writes the variable
    // The next case needs its field to get the focus and be fresh again.
    delete window;
  }
  // The setting is static and would otherwise carry over into later tests.
  EditField::insertByDefault = false;
}

TEST_F(EditFieldTest, FreshFieldIsHighlightedUntilTheFirstKey) {
  char buffer[11] = "abc";
  EditField* field = show(new EditField(buffer, 10, "F"));
  EXPECT_TRUE(field->fresh());
  EXPECT_EQ(row(1, 2, 4), "abc ");
  EXPECT_EQ(term.attribute(2, 1), ColorDefault[6]);  // focused and highlighted
  key(kKeyRight);
  EXPECT_FALSE(field->fresh());
  EXPECT_EQ(term.attribute(2, 1), ColorDefault[2]);
  // The field starts at column 2 and the cursor has moved one cell.
  EXPECT_EQ(term.cursorX(), 3);
  EXPECT_FALSE(term.cursorBlock());  // overwrite: underline
  key(kKeyIns);
  EXPECT_TRUE(term.cursorBlock());
}

TEST_F(EditFieldTest, CaseIsForcedByTheCharacterSet) {
  char buffer[11] = "";
  EditField* field = show(new EditField(buffer, 10, "F", "A-Z0-9."));
  key('a');
  key('.');
  EXPECT_EQ(key('-'), 0);  // refused: offered elsewhere
  EXPECT_EQ(field->text(), "A.");
  char lower[11] = "";
  LowerCaseField* low = new LowerCaseField(lower, 10, "G");
  window->add(low);
  low->setfocus(1);
  key('Q');
  EXPECT_EQ(low->text(), "q");
}

TEST_F(EditFieldTest, LongTextScrollsToKeepTheCursorVisible) {
  char buffer[31] = "abcdefghijklmnopqrstuvwxyz";
  EditField* field = show(new EditField(buffer, 30, "F"));
  field->setWidth(10);
  paintAll();
  key(kKeyEnd);
  // After End the cursor stands behind the last of 26 letters and needs a cell of its own, so 9
  // letters fit in the width of 10. The text starts at index 17, the letter r.
  EXPECT_EQ(field->scroll(), 26 - 9);
  EXPECT_EQ(row(1, 2, 10), "rstuvwxyz ");
  EXPECT_EQ(term.cursorX(), 2 + 9);
  key(kKeyHome);
  EXPECT_EQ(row(1, 2, 10), "abcdefghij");
}

// Typed UTF-8 goes in whole characters: moving, deleting and overwriting
// never split one, and the cursor counts cells.
TEST_F(EditFieldTest, Utf8CharactersAreEditedWhole) {
  char buffer[31] = "";
  EditField* field = show(new EditField(buffer, 30, "F"));
  type("café 日本");
  EXPECT_EQ(field->text(), "café 日本");
  EXPECT_EQ(term.utf8Text(1, 2, 10), "café 日本 ");
  // Five narrow characters and two wide ones make 5 + 4 = 9 cells, although the text has more
  // bytes than that.
  EXPECT_EQ(term.cursorX(), 2 + 9);
  key(kKeyLeft);
  EXPECT_EQ(term.cursorX(), 2 + 7);
  key(kKeyBackspace);  // overwrite mode, not at the end: only moves, onto 日
  key(kKeyDel);
  // The cursor was on 日, so one Del removes all three of its bytes.
  EXPECT_EQ(field->text(), "café 本");
  key(kKeyHome);
  key(kKeyRight);
  key(kKeyRight);
  key(kKeyRight);
  type("€");  // overwrites the two-byte "é"
  // The new character takes three bytes where é took two, so the rest of the text has to shift.
  EXPECT_EQ(field->text(), "caf€ 本");
  field->store();
  EXPECT_STREQ(buffer, "caf€ 本");
  // A set of ASCII characters takes none beyond them; a lower-case field
  // folds letters beyond ASCII too.
  char ascii[11] = "";
  EditField* digits = new EditField(ascii, 10, "D", "0-9");
  window->add(digits);
  digits->setfocus(1);
  type("é");
  EXPECT_EQ(digits->text(), "");
  char lower[11] = "";
  LowerCaseField* low = new LowerCaseField(lower, 10, "G");
  window->add(low);
  low->setfocus(1);
  type("ÉÖ");
  EXPECT_EQ(low->text(), "éö");
  // A buffer of bytes for characters of several bytes, held to a count of
  // characters.
  char wide[13] = "";
  EditField* limited = new EditField(wide, 12, "L");
  // The four characters typed below need 12 bytes and would fit the buffer; the limit of three is
  // what refuses the last.
  limited->characterLimit = 3;
  window->add(limited);
  limited->setfocus(1);
  type("日本語字");
  EXPECT_EQ(limited->text(), "日本語");
}

// A key is accepted if the text can still grow into a number in range, not only if it is one
// already. With 10 to 999 the 1 of "15" passes; with 1 to 999 a leading 0 is refused and the old 5
// stays, and the fourth digit of "1000" is dropped because it would exceed 999. A minus sign needs
// a negative minimum and must come first.
TEST_F(EditFieldTest, NumericFieldValidatesEveryKeystroke) {
  const struct {
    int minimum, maximum;
    const char* typed;
    const char* text;
  } cases[] = {
      {1, 999, "999", "999"}, {1, 999, "1000", "100"}, {1, 999, "0", "5"},
      {1, 999, "a", "5"},     {1, 999, "-5", "5"},     {-10, 10, "-5", "-5"},
      {-10, -1, "-7", "-7"},  {10, 999, "15", "15"},   {1, 999, "12-", "12"},
  };
  for (const auto& c : cases) {
    int16_t value = 5;
    NumericField* field = show(new NumericField(&value, c.minimum, c.maximum, "N"));
    EXPECT_EQ(field->text(), "5");
    for (const char* p = c.typed; *p; ++p) key(static_cast<uint16_t>(*p));
    EXPECT_EQ(field->text(), c.text) << c.minimum << ".." << c.maximum << " " << c.typed;
    delete window;
  }
}

// The longer of the two limits, written out with its sign, plus one cell: -1000 has five
// characters and gives 6.
TEST_F(EditFieldTest, NumericWidthFollowsTheRange) {
  int16_t v = 0;
  EXPECT_EQ(NumericField(&v, 1, 999, "N").minWidth(), 4);
  EXPECT_EQ(NumericField(&v, -10, 10, "N").minWidth(), 4);
  EXPECT_EQ(NumericField(&v, -1000, 5, "N").minWidth(), 6);
}

TEST_F(EditFieldTest, InvalidTextStaysHighlightedAtFocusLoss) {
  int16_t value = 70;
  NumericField* field = show(new NumericField(&value, 10, 999, "N"));
  EditField* other = new EditField(static_cast<char*>(nullptr), 5, "O");
  other->moveBy(2, 3);
  window->add(other);
  key('5');  // can still become 50..59, but is out of range now
  key(kKeyTab);
  EXPECT_EQ(app->focus, other);
  EXPECT_EQ(field->text(), "5");
  EXPECT_TRUE(field->hasState(kStateHighlighted));
  // Leaving the field is allowed although 5 is below 10. The highlight marks the bad text, and the
  // variable keeps its 70.
  EXPECT_EQ(field->check(), 0);
  EXPECT_EQ(value, 70);
  field->setfocus(1);
  // End puts the cursor behind the 5, so that the 0 is added to it and does not replace it.
  key(kKeyEnd);
  key('0');
  EXPECT_EQ(field->check(), 1);
  EXPECT_FALSE(field->hasState(kStateHighlighted));
  field->store();
  EXPECT_EQ(value, 50);
}

// Enter with a count of 5 must be refused, since the range is 10 to 99. The button reaches both
// fields through fields->links and checks them before storing, so the valid name is held back as
// well. After the count becomes 50, the same button stores both and the dialog returns 0.
TEST_F(EditFieldTest, ValidatingOkKeepsTheDialogOpenUntilEveryFieldIsValid) {
  char name[9] = "old";
  int16_t count = 20;
  EditField* nameField = new EditField(name, 8, "Name");
  NumericField* countField = new NumericField(&count, 10, 99, "Count");
  EditCluster* fields = new EditCluster({nameField, countField});
  FramedButton* ok = new FramedButton("O.K.", nullptr, 0, FramedButton::kValidatingAccept, true,
                                      &fields->links);
  Dialog* dialog = new Dialog(new VCluster({fields, ok}), "D");
  term.type("new");
  term.key(kKeyTab);
  term.type("5");
  term.key(kKeyEnter);
  term.then([&] {
    EXPECT_TRUE(app->holds(dialog));
    EXPECT_TRUE(countField->hasState(kStateHighlighted));
    EXPECT_STREQ(name, "old");  // nothing stored while a field is invalid
    EXPECT_EQ(count, 20);
    std::string screen = term.screenText();
    EXPECT_NE(screen.find("Name  new"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Count 5"), std::string::npos) << screen;
  });
  term.key(kKeyTab);
  term.key(kKeyTab);  // the button, then back to the name field
  // The third Tab completes the round of three stops and returns to the count field.
  term.key(kKeyTab);
  term.key(kKeyEnd);
  term.type("0");
  term.key(kKeyEnter);
  // Runs the loop that plays the script above, so the whole script has to be queued before this
  // call.
  EXPECT_EQ(dialog->execute(), 0);
  EXPECT_STREQ(name, "new");
  EXPECT_EQ(count, 50);
}

TEST_F(EditFieldTest, HistoryPopupChoosesATextAndGivesTheFocusBack) {
  std::vector<std::string> history = {"alpha", "beta", "gamma"};
  char buffer[11] = "";
  EditField* field = show(new EditField(buffer, 10, "F"));
  field->setHistory(&history);
  paintAll();
  // The arrow takes the last cell of the field's own width.
  EXPECT_EQ(row(1, 2 + field->bounds.width() - 1, 1), "\x19");
  key(0x3E00);  // F4
  ASSERT_NE(field->historyPopup(), nullptr);
  EXPECT_TRUE(field->historyOpen());
  EXPECT_EQ(field->historyPopup()->name(), "PopWindow");
  EXPECT_EQ(field->historyPopup()->bounds.top, 2);
  // The popup starts at row 2, right below the field; its frame takes that row, so the first entry
  // is on row 3.
  EXPECT_EQ(row(3, 3, 5), "alpha");
  key(kKeyDown);
  key(kKeyEnter);
  EXPECT_FALSE(field->historyOpen());
  EXPECT_EQ(field->text(), "beta");
  // The next loop turn gives the dialog's focus back to the field.
  window->setfocus(1);
  // Choosing an entry closes the list, but the pointer to the popup is cleared only when the focus
  // comes back. No loop runs here, so the test gives the focus itself.
  EXPECT_EQ(app->focus, field);
  EXPECT_EQ(field->historyPopup(), nullptr);
  field->store();
  EXPECT_STREQ(buffer, "beta");
}

TEST_F(EditFieldTest, HistoryArrowIsInsideItsColumnAndAClickThereOpensTheList) {
  std::vector<std::string> history = {"alpha", "beta"};
  char shortText[6] = "";
  char longText[11] = "";
  EditField* plain = new EditField(shortText, 5, "Short");
  EditField* past = new EditField(longText, 10, "Past");
  past->setHistory(&history);
  VCluster* column = new VCluster({plain, past}, "Column", kAlignLeft | kAlignTop);
  column->setWidth(column->maxWidth());  // as a dialog sizes its content
  window = new Window(0, 0, 39, 9, nullptr, ColorDefault, "W");
  column->moveBy(2, 1);
  window->add(column);
  app->add(window);
  paintAll();
  // The width has to include the arrow's cell. If maxWidth left it out, the column would be one
  // cell too narrow and the arrow would lie outside it, where a click could miss the field.
  EXPECT_EQ(past->bounds.width(), past->maxWidth());
  EXPECT_EQ(past->bounds.right, column->bounds.right);
  // The window starts at 0,0, so the field's bounds can be used as screen positions, here and for
  // the click.
  EXPECT_EQ(term.character(past->bounds.right, past->bounds.top), 0x19);
  term.click(past->bounds.right, past->bounds.top);
  term.then([&] { EXPECT_TRUE(past->historyOpen()); });
  app->run(nullptr);
}

}  // namespace
}  // namespace tavik
