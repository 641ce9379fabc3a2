/*
 * Edits one line of UTF-8 text in `text_`, a copy of the caller's variable: reload reads the
 * variable, keypress changes the copy, and only store writes back. An editing key builds a
 * candidate string that replaces `text_` if it fits and validate accepts it, with kEditModified
 * set for the next commit to judge. Gaining the focus makes the field fresh and losing it commits
 * a modified text, except while the history popup is open. That popup hands its choice to setText,
 * which takes it off the screen; dropHistory deletes it.
 */
#include "ui/edit_field.h"

#include <algorithm>
#include <cstring>

#include "common/fatal.h"
#include "common/unicode_text.h"
#include "platform/terminal_input_parser.h"
#include "platform/terminal_keys.h"
#include "ui/application.h"
#include "ui/popup_window.h"
#include "ui/window.h"

namespace tavik {

bool EditField::insertByDefault = false;

namespace {

constexpr int kCtrlR = 18;
constexpr uint16_t kKeyF4 = 0x3E00;

int upper(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }
int lower(int c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

// The text is UTF-8: the cursor and the scroll offset are byte indexes
// that always stand at the start of a character.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Steps over continuation bytes, so in "aé" (3 bytes) the step back from 3 lands on 1, not 2; at 0
// it stays at 0.
int previousCharacter(const std::string& text, int at) {
  if (at <= 0) return 0;
  do {
    --at;
  } while (at > 0 && continuation(text[static_cast<std::size_t>(at)]));
  return at;
}

int nextCharacter(const std::string& text, int at) {
  const int size = static_cast<int>(text.size());
  if (at >= size) return size;
  do {
    ++at;
  } while (at < size && continuation(text[static_cast<std::size_t>(at)]));
  return at;
}

// Cut to at most bytes without splitting a character.
void cutTo(std::string& text, int bytes) {
  if (static_cast<int>(text.size()) <= bytes) return;
  // Backs up when the cut would fall inside a character: "aé" cut to 2 bytes keeps only "a", 1
  // byte.
  int at = bytes;
  while (at > 0 && continuation(text[static_cast<std::size_t>(at)])) --at;
  text.resize(static_cast<std::size_t>(at));
}

int characterCount(const std::string& text) {
  int count = 0;
  for (char c : text) count += continuation(c) ? 0 : 1;
  return count;
}

int cellsBetween(const std::string& text, int from, int to) {
  if (to <= from) return 0;
  return textCells(std::string_view(text).substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
}

uint16_t caseMode(const CharSet& set) {
  if (set.allUpper()) return kEditUpper;
  if (set.allLower()) return kEditLower;
  return 0;
}

// The history popup tells its field when it is deleted, by the field or by
// the application.
class HistoryPopup : public PopupWindow {
 public:
  HistoryPopup(List* list, EditField* field)
      : PopupWindow(list, kAlignLeft | kAlignTop, ColorDefault, "PopWindow"), field_(field) {}
  ~HistoryPopup() override { field_->historyPopupDeleted(this); }

 private:
  EditField* field_;
};

}  // namespace

EditField::EditField(char* variable, int capacity_, std::string name, const std::string& set)
    : ActiveObject(std::max(capacity_, 0) + 1, 1, std::move(name)),
      capacity(std::max(capacity_, 0)),
      charSet(set),
      buffer_(variable) {
  state |= kStateTabStop | kStateShowFocus;
  mode = caseMode(charSet);
  // In a constructor this call reaches EditField's own reload, not a subclass's override. The
  // variable's text is taken without validation.
  reload();
}

EditField::EditField(std::string* variable, int capacity_, std::string name,
                     const std::string& set)
    : ActiveObject(std::max(capacity_, 0) + 1, 1, std::move(name)),
      capacity(std::max(capacity_, 0)),
      charSet(set),
      string_(variable) {
  state |= kStateTabStop | kStateShowFocus;
  mode = caseMode(charSet);
  reload();
}

EditField::~EditField() { dropHistory(true); }

// One cell beyond the capacity leaves room for the cursor after the last character; with a history
// that cell is given up. A capacity of 8 allows 9 columns, or 8 with a history, of which 7 show
// text.
int EditField::maxWidth() { return std::max(minWidth(), (mode & kEditHistory) ? capacity : capacity + 1); }

void EditField::fitWidth() {
  // Built as wide as a field without history: the arrow cell must not stick
  // out of the column a cluster gives the field's maximum width.
  if (bounds.width() > maxWidth()) setWidth(maxWidth());
}

int EditField::textColumns() const {
  int columns = bounds.width() - ((mode & kEditHistory) ? 1 : 0);
  return std::max(columns, 1);
}

// A popup can exist without being shown, after setText has removed it, so the pointer alone does
// not answer this.
bool EditField::historyOpen() const {
  return historyPopup_ != nullptr && application != nullptr && application->holds(historyPopup_);
}

void EditField::dropHistory(bool evenIfOpen) {
  if (historyPopup_ == nullptr) return;
  if (historyOpen()) {
    if (!evenIfOpen) return;
    application->remove(historyPopup_);
  }
  if (!historyPopup_->isValid()) assertFailure("Invalid object", "TEXTEDIT", __LINE__);
  PopupWindow* popup = historyPopup_;
  // Cleared before the delete so that the popup's destructor, which calls historyPopupDeleted,
  // finds nothing left to match.
  historyPopup_ = nullptr;
  delete popup;
}

void EditField::setHistory(const std::vector<std::string>* history) {
  history_ = history;
  if (history != nullptr)
    mode |= kEditHistory;
  else
    mode &= ~kEditHistory;
  fitWidth();
  setcFlag(kControlDirty);
}

List* EditField::historyList() {
  if (history_ == nullptr) return nullptr;
  return new HistoryList(this, *history_);
}

bool EditField::openHistory() {
  if (!(mode & kEditHistory)) return false;
  List* list = historyList();
  if (list == nullptr) return false;
  // The old popup goes only once there is a new list, so a null list leaves it in place.
  dropHistory(true);
  list->setWidth(std::max(list->maxWidth(), bounds.width()));
  list->setHeight(list->maxHeight());
  historyPopup_ = new HistoryPopup(list, this);
  historyPopup_->popupBelow(this);
  return true;
}

// Case is forced before the set is asked: with kEditUpper a typed 'a' is looked up as 'A', so an
// upper-case set can accept it. 0 means refused.
int EditField::filter(int c) {
  if (c <= 0 || c > 255) return 0;
  // A forced case applies even with an empty set (a lower-case field).
  if (mode & kEditUpper) c = upper(c);
  if (mode & kEditLower) c = lower(c);
  return charSet.allows(c) ? c : 0;
}

std::string EditField::filterCharacter(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return std::string();
  if (mode & kEditUpper) c = upperCase(c);
  if (mode & kEditLower) c = foldCase(c);
  // A set of ASCII characters holds none beyond them unless it says so; the
  // empty set allows every printable character.
  if (!charSet.allowsBeyondAscii()) return std::string();
  std::string bytes;
  appendUtf8(c, &bytes);
  return bytes;
}

void EditField::reload() {
  std::string value;
  if (string_ != nullptr) value = *string_;
  // strnlen stops at the capacity, so a buffer without a terminator is not read past that many
  // bytes.
  if (buffer_ != nullptr) value.assign(buffer_, strnlen(buffer_, capacity));
  cutTo(value, capacity);
  text_ = value;
  // Marked modified so that the next commit validates this text instead of repeating the last
  // verdict.
  mode |= kEditModified;
  cursor_ = std::min<int>(cursor_, text_.size());
  setcFlag(kControlDirty);
}

int EditField::store() {
  if (string_ != nullptr) *string_ = text_;
  if (buffer_ != nullptr) {
    // Fits because the text is held to capacity bytes and the buffer has one more for the
    // terminator.
    std::memcpy(buffer_, text_.data(), text_.size());
    buffer_[text_.size()] = 0;
  }
  return 1;
}

int EditField::commit() {
  if (!(mode & kEditModified)) return (mode & kEditValid) ? 1 : 0;
  edit_ = text_;
  // confirm is asked only after validate accepts. On a refusal text_ is kept and stays modified,
  // so the next commit tries again.
  if (validate(edit_) && confirm(edit_) != 2) {
    text_ = edit_;
    mode |= kEditValid;
    mode &= ~kEditModified;
    state &= ~kStateHighlighted;
    setcFlag(kControlDirty);
    return 1;
  }
  mode &= ~kEditValid;
  state |= kStateHighlighted;
  setcFlag(kControlDirty);
  return 0;
}

void EditField::setText(const std::string& text) {
  edit_ = text;
  cutTo(edit_, capacity);
  if (validate(edit_)) {
    text_ = edit_;
    mode |= kEditModified;
    cursor_ = std::min<int>(cursor_, text_.size());
    setcFlag(kControlDirty);
  } else {
    // A refused choice brings the variable's text back, dropping edits not yet stored.
    reload();
  }
  if ((mode & kEditModified) && !hasControl(kControlFocus)) commit();
  // Only taken off the screen here: the popup's list may be the caller.
  if (historyOpen()) application->remove(historyPopup_);
}

void EditField::showText(const std::string& text) {
  text_ = text;
  cutTo(text_, capacity);
  mode |= kEditModified;
  cursor_ = std::min<int>(cursor_, text_.size());
  setcFlag(kControlDirty);
}

void EditField::placeCursor() {
  if (window == nullptr || !hasControl(kControlFocus)) return;
  window->setCursor(bounds.left + cellsBetween(text_, scroll_, cursor_), bounds.top);
  window->showCursor((mode & kEditInsert) != 0);
}

// The last column is kept for the cursor. With 5 columns of one-cell characters, scroll 0 and
// cursor 5, 5 cells exceed 4, so the start moves to 1.
void EditField::keepCursorVisible() {
  int columns = textColumns();
  int before = scroll_;
  if (cursor_ < scroll_) scroll_ = cursor_;
  // Columns are cells: move the start on a character at a time.
  while (scroll_ < cursor_ && cellsBetween(text_, scroll_, cursor_) > columns - 1) {
    scroll_ = nextCharacter(text_, scroll_);
  }
  if (scroll_ != before) setcFlag(kControlDirty);
}

int EditField::setfocus(int tab) {
  // Already focused: the field does not turn fresh again, so a repeated call does not make the
  // next typed character replace the text.
  if (hasControl(kControlFocus)) {
    cursor_ = std::min<int>(cursor_, text_.size());
    placeCursor();
    return 1;
  }
  if (!ActiveObject::setfocus(tab)) return 0;
  cursor_ = std::min<int>(cursor_, text_.size());
  scroll_ = 0;
  fresh_ = true;
  if (historyPopup_ != nullptr) {
    // Back from its own history popup: the insert mode stays.
    dropHistory(false);
  } else if (insertByDefault) {
    mode |= kEditInsert;
  } else {
    mode &= ~kEditInsert;
  }
  keepCursorVisible();
  setcFlag(kControlDirty);
  placeCursor();
  return 1;
}

void EditField::resetfocus() {
  // While the popup is open the user is still choosing, so the text is not judged yet.
  if ((mode & kEditModified) && !historyOpen()) commit();
  // Leaves the cursor at 0 for the next entry, where a fresh field needs it for the first
  // character to replace the text.
  cursor_ = 0;
  scroll_ = 0;
  fresh_ = false;
  if (window != nullptr) window->hideCursor();
  ActiveObject::resetfocus();
  setcFlag(kControlDirty);
}

int EditField::keypress(KeyboardEvent& event) {
  int key = event.key;
  int oldCursor = cursor_;
  bool wasFresh = fresh_;
  int size = static_cast<int>(text_.size());
  // Edits go to `work` while text_ stays as it was; a refusal then only has to restore the cursor.
  std::string work = text_;
  bool changed = false;
  switch (key) {
    case kKeyBackspace:
      if (cursor_ == 0) break;
      cursor_ = previousCharacter(work, cursor_);
      // When overwriting, Backspace inside the text only moves left; at the end it deletes in both
      // modes. oldCursor is tested because cursor_ has already moved.
      if ((mode & kEditInsert) || oldCursor >= size) {
        work.erase(cursor_, nextCharacter(work, cursor_) - cursor_);
        changed = true;
      }
      break;
    case kKeyDel:
      if (cursor_ < size) {
        work.erase(cursor_, nextCharacter(work, cursor_) - cursor_);
        changed = true;
      }
      break;
    case kCtrlR:
      reload();
      cursor_ = 0;
      break;
    case kKeyF4:
    case kKeyDown:
      if (!(mode & kEditHistory)) return 0;
      fresh_ = false;
      openHistory();
      return 1;
    case kKeyHome:
      cursor_ = 0;
      break;
    case kKeyEnd:
      cursor_ = size;
      break;
    case kKeyLeft:
      cursor_ = previousCharacter(work, cursor_);
      break;
    case kKeyRight:
      cursor_ = nextCharacter(work, cursor_);
      break;
    case kKeyIns:
      mode ^= kEditInsert;
      break;
    case kKeyCtrlLeft:
      // To the blank after the previous word, or the start.
      while (cursor_ > 0) {
        cursor_ = previousCharacter(work, cursor_);
        // In "ab cd" from 5 this stops at 2, the blank after "ab".
        if (cursor_ > 0 && work[cursor_] == ' ' && work[cursor_ - 1] != ' ') break;
      }
      break;
    case kKeyCtrlRight:
      // To the start of the next word, or the end.
      while (cursor_ < size) {
        cursor_ = nextCharacter(work, cursor_);
        // In "ab cd" from 0 this stops at 3, the 'c'.
        if (cursor_ < size && work[cursor_ - 1] == ' ' && work[cursor_] != ' ') break;
      }
      break;
    case kKeyCtrlEnd:
      if (cursor_ < size) {
        work.erase(cursor_);
        changed = true;
      }
      break;
    case kKeyCtrlHome:
      if (cursor_ > 0) {
        work.erase(0, cursor_);
        cursor_ = 0;
        changed = true;
      }
      break;
    default: {
      std::string typed;
      if (event.text != 0) {
        typed = filterCharacter(event.text);
      } else {
        if (key >= 256) return ActiveObject::keypress(event);
        if (int c = filter(key)) typed.assign(1, static_cast<char>(c));
      }
      // A refused character is left for others to handle, and the field stays fresh.
      if (typed.empty()) return 0;
      const int length = static_cast<int>(typed.size());
      if (cursor_ < capacity) {
        // Only `work` is emptied, so if the new character is refused the old text survives.
        if (fresh_ && cursor_ == 0) work.clear();
        if (mode & kEditInsert) {
          if (static_cast<int>(work.size()) + length <= capacity) {
            work.insert(static_cast<std::size_t>(cursor_), typed);
            cursor_ += length;
            changed = true;
          }
        } else {
          // Overwriting replaces the whole character under the cursor.
          work.replace(static_cast<std::size_t>(cursor_),
                       static_cast<std::size_t>(nextCharacter(work, cursor_) - cursor_), typed);
          cursor_ += length;
          changed = true;
        }
      }
      break;
    }
  }
  if (changed) {
    // Overwriting can lengthen the text: with capacity 3, typing a two-byte 'é' over the 'b' of
    // "abc" makes 4 bytes and is undone.
    const bool fits = static_cast<int>(work.size()) <= capacity &&
                      (characterLimit == 0 || characterCount(work) <= characterLimit);
    if (fits && validate(work)) {
      text_ = work;
      mode |= kEditModified;
      setcFlag(kControlDirty);
    } else {
      cursor_ = oldCursor;
    }
  }
  fresh_ = false;
  if (wasFresh) setcFlag(kControlDirty);
  if (cursor_ != oldCursor) keepCursorVisible();
  placeCursor();
  return 1;
}

int EditField::leftclick(MouseEvent& event) {
  setfocus(1);
  // A click picks a place, so typing there must not replace the whole text.
  fresh_ = false;
  setcFlag(kControlDirty);
  if ((mode & kEditHistory) && event.x == bounds.right) {
    openHistory();
    return 1;
  }
  // The character under the pointer, counting cells.
  cursor_ = scroll_;
  // Stops at the character whose cells reach past the pointer: in "abc", unscrolled, a click at
  // offset 1 gives cursor 1. A click past the end gives the text's size.
  while (cursor_ < static_cast<int>(text_.size()) &&
         cellsBetween(text_, scroll_, nextCharacter(text_, cursor_)) <= event.x - bounds.left) {
    cursor_ = nextCharacter(text_, cursor_);
  }
  keepCursorVisible();
  placeCursor();
  return 1;
}

void EditField::draw(const Rectangle& r) {
  if (!r.intersects(bounds)) return;
  if (window == nullptr) assertFailure("window", "VOBJECT", __LINE__);
  Rectangle clip = r;
  clip.intersect(bounds);
  int index = colourIndex();
  // Bit 2 of the colour index shows the same condition under which the next typed character
  // replaces the text.
  if (fresh_ && cursor_ == 0) index |= 4;
  window->fillArea(' ', index, clip);
  int columns = textColumns();
  if (scroll_ < static_cast<int>(text_.size())) {
    // Ends before the arrow's column: from left 10, 8 text columns cover 10 to 17 and the arrow
    // stands at 18.
    Rectangle shown(bounds.left, bounds.top, bounds.left + columns - 1, bounds.top);
    if (shown.intersects(clip)) {
      shown.intersect(clip);
      writeClipped(window, text_.data() + scroll_, static_cast<int>(text_.size()) - scroll_, index, bounds.left,
                   bounds.top, shown);
    }
  }
  if (mode & kEditHistory) {
    const char arrow = '\x19';
    writeClipped(window, &arrow, 1, colourIndex() ^ 4, bounds.right, bounds.top, clip);
  }
  placeCursor();
}

HistoryList::HistoryList(EditField* field, const std::vector<std::string>& texts)
    : List(&texts_, "HistoryList", kFrameSingle), field_(field) {
  for (const std::string& t : texts) texts_.append(new TextItem(t));
}

// The constructor allocated these items, so they are deleted here.
HistoryList::~HistoryList() { texts_.deleteAll(); }

int HistoryList::activate() {
  if (selected < 0) return 0;
  field_->setText(texts_.at(selected)->text());
  return 1;
}

}  // namespace tavik
