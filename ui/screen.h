#ifndef TAVIK_UI_SCREEN_H_
#define TAVIK_UI_SCREEN_H_

#include <cstdint>

#include "ui/rectangle.h"

namespace tavik {

class ScreenBackend;

// The display: character and attribute cells written straight into the
// screen backend's cells (the video memory), a hardware cursor, and block
// scrolling. All coordinates are absolute cells. The first Screen opens the
// display and the last one destroyed gives it back.
class Screen {
 public:
  Screen();
  ~Screen();

  // False when the display could not be opened.
  bool ok() const { return backend_ != nullptr; }

  // Every cell of r gets the character and attribute; nothing unless r lies
  // inside the screen.
  void fill(const Rectangle& r, uint8_t attribute, uint8_t character);
  // length -1: up to the terminating zero. Cut at the right edge; nothing
  // when the start cell is off the screen. The text is UTF-8 where it is
  // valid, and any other byte a code page 437 character (the framework's
  // frames and symbols): a cell holds a character, a wide one takes two
  // cells and combining marks stay with their base.
  void putText(const char* text, int length, uint8_t attribute, int column, int row);
  // The same text starting at column, but only its cells from left to
  // right are written; a wide character cut by either edge shows a blank.
  void putTextClipped(const char* text, int length, uint8_t attribute, int column, int row, int left,
                      int right);
  // Scrolls r up by n lines (down for negative n), blanking what is vacated
  // with the attribute; 0 blanks r. Asserts "this->encloses(a)" (SCREEN).
  void scrollArea(const Rectangle& r, int n, uint8_t attribute);
  void setCursor(Point p);
  void showCursor(bool block);
  void hideCursor();
  // Blanks the screen with attribute 7 and writes the text on the middle row.
  void fatalMessage(const char* text);
  // Gives the display back for a child program, and takes it again at the
  // size it has then (bounds follow); what it showed must be painted again.
  void suspend();
  void resume();
  // After the display reported a new size (or lost what it showed): bounds
  // follow it and the cells are blank. True when everything must be painted
  // again.
  bool followSize();
  // Makes the display show what was written; the loop calls it before it
  // waits.
  void flush();

  // The character of a cell (the base of a cluster; 0 off the screen), and
  // its code page 437 byte ("?" when the code page has none; a blank for a
  // wide character's second cell).
  char32_t glyphAt(int x, int y) const;
  uint8_t characterAt(int x, int y) const;
  uint8_t attributeAt(int x, int y) const;

  Rectangle bounds{80, 25};
  int16_t cursorCol = 0;
  int16_t cursorRow = 0;
  bool cursorHidden = false;
  bool colour = true;
  // The cursor's shape as start and end scan line of the cell.
  int cursorStart = 7;
  int cursorEnd = 7;

 private:
  void takeBackendSize();
  // Half a wide character beside cells just written becomes a blank.
  void mendEdges(int y, int left, int right);

  ScreenBackend* backend_ = nullptr;
};

// The one screen, while an Application exists.
extern Screen* screen;

}  // namespace tavik

#endif  // TAVIK_UI_SCREEN_H_
