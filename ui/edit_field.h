#ifndef TAVIK_UI_EDIT_FIELD_H_
#define TAVIK_UI_EDIT_FIELD_H_

#include <cstdint>
#include <string>
#include <vector>

#include "ui/char_set.h"
#include "ui/field_link.h"
#include "ui/list.h"
#include "ui/vobject.h"

namespace tavik {

class PopupWindow;

// Mode bits of an edit field.
constexpr uint16_t kEditInsert = 0x01;
constexpr uint16_t kEditHistory = 0x02;  // has a history list
constexpr uint16_t kEditValid = 0x04;    // the last commit was valid
constexpr uint16_t kEditModified = 0x08; // changed since the last commit
constexpr uint16_t kEditUpper = 0x10;    // forces upper case
constexpr uint16_t kEditLower = 0x20;    // forces lower case

// A one-line text input of fixed capacity bound to a program variable, a
// tab stop that shows its focus. Every edit is made on a copy and kept only
// when `validate` accepts it, so the text never holds more than `capacity`
// characters or anything the field refuses. The variable is read by
// `reload` and written only by `store`. When the focus leaves the field, it
// commits: an invalid text stays, shown highlighted (state bit 2), and the
// field reports invalid to its link, so a validating O.K. keeps its dialog
// open.
//
// Entering the field makes it "fresh" (drawn highlighted): the first
// character typed with the cursor at 0 replaces the whole text. Typing
// inserts or overwrites (Ins toggles; the cursor is a block while
// inserting); the program-wide default mode is `insertByDefault`.
class EditField : public ActiveObject, public FieldLink {
 public:
  // `variable` holds at least capacity + 1 bytes and outlives the field.
  EditField(char* variable, int capacity, std::string name, const std::string& charSet = "");
  EditField(std::string* variable, int capacity, std::string name,
            const std::string& charSet = "");
  ~EditField() override;

  int minWidth() override { return 5; }
  int maxWidth() override;
  void draw(const Rectangle& r) override;
  int setfocus(int tab) override;
  void resetfocus() override;
  int keypress(KeyboardEvent& event) override;
  int leftclick(MouseEvent& event) override;

  // After the VObject slots. `filter` answers the accepted character
  // (case-converted) or 0.
  virtual int filter(int character);
  // A typed character beyond ASCII, as UTF-8 after case forcing; empty when
  // refused (a field with a character set takes only what the set lists).
  std::string filterCharacter(char32_t character);
  virtual bool validate(const std::string&) { return true; }
  // 2 rejects a text that validate accepted (checks that only make sense
  // once the text is complete).
  virtual int confirm(const std::string&) { return 0; }
  // Validates a modified text: 1 and normal colours when valid, 0 and
  // highlighted when not. Unmodified, it answers the last verdict.
  virtual int commit();
  void reload() override;
  int store() override;
  // A new list for the history popup, owned by the popup; null for none.
  virtual List* historyList();

  int check() override { return commit(); }
  VObject* controlOf() override { return this; }

  // The text a history list chose: taken when valid (else the variable's
  // text comes back), committed when the field does not have the focus, and
  // the history popup closes.
  void setText(const std::string& text);
  // Shows a text without committing or closing anything (a file list
  // showing the directory it moved to).
  void showText(const std::string& text);
  const std::string& text() const { return text_; }

  // Past entries offered by the history popup (F4, Down, a click on the
  // arrow); not owned. Null for none.
  void setHistory(const std::vector<std::string>* history);
  // Opens the history popup below the field; false when there is no list.
  bool openHistory();
  PopupWindow* historyPopup() const { return historyPopup_; }
  // The popup is going (the application deletes the windows still on the
  // screen when it ends): the field forgets it.
  void historyPopupDeleted(PopupWindow* popup) {
    if (historyPopup_ == popup) historyPopup_ = nullptr;
  }
  bool historyOpen() const;

  int cursor() const { return cursor_; }
  int scroll() const { return scroll_; }
  bool fresh() const { return fresh_; }

  static bool insertByDefault;

  // Bytes of the buffer (UTF-8); characterLimit, when not 0, also holds the
  // text to that many characters, for a field whose buffer has room for
  // characters of several bytes.
  const int capacity;
  int characterLimit = 0;
  CharSet charSet;
  uint16_t mode = 0;

 protected:
  // After the history mode changed: no wider than maxWidth.
  void fitWidth();

  // The columns that show text (the last one is the history arrow).
  int textColumns() const;

 private:
  void placeCursor();
  void keepCursorVisible();
  // Deletes a history popup that is no longer shown.
  void dropHistory(bool evenIfOpen);

  char* buffer_ = nullptr;
  std::string* string_ = nullptr;
  std::string text_;
  std::string edit_;
  int cursor_ = 0;
  int scroll_ = 0;
  bool fresh_ = false;
  const std::vector<std::string>* history_ = nullptr;
  PopupWindow* historyPopup_ = nullptr;
};

// An edit field that always forces lower case.
class LowerCaseField : public EditField {
 public:
  LowerCaseField(char* variable, int capacity, std::string name, const std::string& charSet = "")
      : EditField(variable, capacity, std::move(name), charSet) {
    mode = (mode & ~kEditUpper) | kEditLower;
  }
  LowerCaseField(std::string* variable, int capacity, std::string name,
                 const std::string& charSet = "")
      : EditField(variable, capacity, std::move(name), charSet) {
    mode = (mode & ~kEditUpper) | kEditLower;
  }
};

// The list a history popup shows: the given texts; choosing one gives it to
// the field.
class HistoryList : public List {
 public:
  HistoryList(EditField* field, const std::vector<std::string>& texts);
  ~HistoryList() override;
  int activate() override;

 private:
  EditField* field_;
  LCollectionOf<TextItem> texts_;
};

}  // namespace tavik

#endif  // TAVIK_UI_EDIT_FIELD_H_
