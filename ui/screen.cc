/*
 * Writes characters and attributes into the backend's cell array, keeps the cursor state beside
 * it, and has flush make the result visible. Text that isn't plain ASCII passes through glyphsOf,
 * which turns bytes into characters with a cell width. A wide character takes a head cell and a
 * tail cell, so filling, text and scrolling call mendEdges afterwards to blank halves that lost
 * their partner. Screens share one backend: the first opens it, the last closes it, and bounds
 * must match its size before cells are written.
 */
#include "ui/screen.h"

#include <cstring>

#include "common/fatal.h"
#include "common/unicode_text.h"
#include "platform/terminal_device.h"
#include "platform/terminal_glyphs.h"
#include "platform/terminal_restore.h"

namespace tavik {

Screen* screen = nullptr;

namespace {

// Counts the screens that have a backend. A failed open takes its count back, so the next Screen
// tries to open the display again.
int g_liveScreens = 0;
ScreenBackend* g_backend = nullptr;

// One character as the screen holds it: a base character with its
// combining marks, and the cells it takes.
struct Glyph {
  std::u32string characters;
  int width;
};

// Text as glyphs: UTF-8 where it is valid; any other byte is a code page
// 437 character, as the framework's own symbols are.
std::vector<Glyph> glyphsOf(const char* text, int length) {
  std::vector<Glyph> glyphs;
  glyphs.reserve(static_cast<std::size_t>(length));
  const std::string_view view(text, static_cast<std::size_t>(length));
  for (std::size_t at = 0, bytes = 0; at < view.size(); at += bytes) {
    char32_t c = decodeUtf8(view, at, &bytes);
    // Control bytes show their PC symbols, as every byte did.
    if ((c == kReplacementChar && bytes == 1) || c < 0x20 || c == 0x7F) {
      // A byte that isn't valid UTF-8 arrives as the replacement character with length 1. A
      // genuine U+FFFD takes three bytes and is kept as it is.
      c = cp437ToUnicode(static_cast<uint8_t>(view[at]));
    }
    const int width = charCells(c);
    // A zero-width mark joins the glyph before it: "e" and U+0301 make one glyph of two
    // characters. A mark with nothing before it gets a cell of its own.
    if (width == 0 && !glyphs.empty()) {
      glyphs.back().characters += c;
      continue;
    }
    glyphs.push_back(Glyph{std::u32string(1, c), width == 0 ? 1 : width});
  }
  return glyphs;
}

// In such text the byte index is also the cell index, which lets putTextClipped write it without
// glyphsOf.
bool isPrintableAscii(const char* text, int length) {
  for (int i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c >= 0x7F) return false;
  }
  return true;
}

}  // namespace

Screen::Screen() {
  if (g_liveScreens++ > 0) {
    // Only the first screen opens (and clears) the display.
    backend_ = g_backend;
    if (backend_ != nullptr) {
      bounds = Rectangle(backend_->columns(), backend_->rows());
      colour = backend_->colour();
    }
    return;
  }
  ScreenBackend* backend = screenBackend();
  if (!backend->open()) {
    --g_liveScreens;
    return;
  }
  // The terminal goes back to normal before any fatal or assertion text.
  static bool hooked = false;
  // The flag is static, so opening the display again later doesn't add the hook a second time.
  if (!hooked) hooked = addAbortHook(restoreTerminalNow);
  g_backend = backend_ = backend;
  colour = backend->colour();
  hideCursor();
  setCursor(Point(0, 0));
  // Must come before fill, which does nothing for a rectangle outside bounds.
  bounds = Rectangle(backend->columns(), backend->rows());
  fill(bounds, 0x07, ' ');
}

Screen::~Screen() {
  // A Screen without a backend isn't in the count, so it must not lower it.
  if (backend_ == nullptr) return;
  if (--g_liveScreens > 0) return;
  setCursor(Point(bounds.left, bounds.bottom));
  backend_->setCursorVisible(true);
  backend_->flush();
  backend_->close();
  g_backend = nullptr;
}

void Screen::fill(const Rectangle& r, uint8_t attribute, uint8_t character) {
  if (backend_ == nullptr || !bounds.encloses(r)) return;
  Cell value = makeCell(cp437ToUnicode(character), attribute);
  Cell* cells = backend_->cells();
  int columns = backend_->columns();
  for (int y = r.top; y <= r.bottom; ++y) {
    Cell* row = cells + y * columns;
    for (int x = r.left; x <= r.right; ++x) row[x] = value;
    // A wide character may straddle either side of r in any row, so each row is mended.
    mendEdges(y, r.left, r.right);
  }
}

void Screen::putText(const char* text, int length, uint8_t attribute, int column, int row) {
  putTextClipped(text, length, attribute, column, row, column, bounds.right);
}

void Screen::putTextClipped(const char* text, int length, uint8_t attribute, int column, int row, int left,
                            int right) {
  if (backend_ == nullptr) return;
  if (length < 0) length = static_cast<int>(std::strlen(text));
  // From here on left is the first cell that may be written. If it is off the screen, as with
  // putText at column -1, nothing is written.
  if (left < column) left = column;
  if (right > bounds.right) right = bounds.right;
  if (length <= 0 || left > right || !bounds.contains(Point(left, row))) return;
  Cell* cells = backend_->cells() + row * backend_->columns();
  if (isPrintableAscii(text, length)) {
    // Most text: one byte, one cell.
    for (int x = left; x <= right && x - column < length; ++x) {
      cells[x] = makeCell(static_cast<unsigned char>(text[x - column]), attribute);
    }
    mendEdges(row, left, std::min(right, column + length - 1));
    return;
  }
  int x = column;
  // Stays below left until a cell is written, so text that misses the range leads to no mending.
  int last = left - 1;
  for (const Glyph& glyph : glyphsOf(text, length)) {
    if (x > right) break;
    const int end = x + glyph.width - 1;
    // With left 5, a wide glyph at column 4 spans 4 to 5 and fails this test; the blanking loop
    // then writes cell 5 alone.
    if (x >= left && end <= right) {
      // A cell holds one code, so a base with its marks is handed to the backend, which gives a
      // code for the cluster. glyphAt turns it back through clusterText.
      const char32_t code =
          glyph.characters.size() == 1 ? glyph.characters[0] : backend_->cluster(glyph.characters);
      if (glyph.width == 2) {
        cells[x] = makeWideHead(code, attribute);
        cells[x + 1] = makeWideTail(attribute);
      } else {
        cells[x] = makeCell(code, attribute);
      }
    } else {
      // A wide character cut by the edge: its visible half is a blank.
      for (int k = std::max(x, left); k <= std::min(end, right); ++k) cells[k] = makeCell(' ', attribute);
    }
    if (end >= left) last = std::min(end, right);
    x = end + 1;
  }
  if (last >= left) mendEdges(row, left, last);
}

void Screen::mendEdges(int y, int left, int right) {
  // The row and both columns must lie on the screen. The tests against 0 and bounds.right come
  // before the neighbour is read, so the reads stay inside the row.
  Cell* row = backend_->cells() + y * backend_->columns();
  // Half a wide character left beside what was written becomes a blank.
  if (isWideTail(row[left]) && (left == 0 || !isWideHead(row[left - 1]))) {
    row[left] = makeCell(' ', cellAttribute(row[left]));
  }
  // Writing at column 5 over a tail whose head is at 4 leaves a lone head there. It becomes a
  // blank but keeps its own attribute.
  if (left > 0 && isWideHead(row[left - 1]) && !isWideTail(row[left])) {
    row[left - 1] = makeCell(' ', cellAttribute(row[left - 1]));
  }
  if (isWideHead(row[right]) && (right == bounds.right || !isWideTail(row[right + 1]))) {
    row[right] = makeCell(' ', cellAttribute(row[right]));
  }
  if (right < bounds.right && isWideTail(row[right + 1]) && !isWideHead(row[right])) {
    row[right + 1] = makeCell(' ', cellAttribute(row[right + 1]));
  }
}

void Screen::scrollArea(const Rectangle& a, int n, uint8_t attribute) {
  if (!bounds.encloses(a)) assertFailure("this->encloses(a)", "SCREEN", __LINE__);
  if (backend_ == nullptr) return;
  int height = a.height();
  int width = a.width();
  // At the full height or more no old row would remain, so the area is just blanked.
  if (n == 0 || n >= height || -n >= height) {
    fill(a, attribute, ' ');
    return;
  }
  Cell* cells = backend_->cells();
  int columns = backend_->columns();
  size_t bytes = static_cast<size_t>(width) * sizeof(Cell);
  if (n > 0) {
    // Goes from the top down so that a row is read before it is overwritten. With 5 rows and n =
    // 2, rows 0 to 2 take rows 2 to 4, and rows 3 and 4 are blanked.
    for (int y = a.top; y + n <= a.bottom; ++y) {
      std::memcpy(cells + y * columns + a.left, cells + (y + n) * columns + a.left, bytes);
      mendEdges(y, a.left, a.right);
    }
    fill(Rectangle(a.left, a.bottom - n + 1, a.right, a.bottom), attribute, ' ');
  } else {
    int m = -n;
    // Scrolling down needs the opposite order, bottom row first; from the top, rows would be
    // overwritten before they were copied.
    for (int y = a.bottom; y - m >= a.top; --y) {
      std::memcpy(cells + y * columns + a.left, cells + (y - m) * columns + a.left, bytes);
      mendEdges(y, a.left, a.right);
    }
    fill(Rectangle(a.left, a.top, a.right, a.top + m - 1), attribute, ' ');
  }
}

void Screen::setCursor(Point p) {
  if (!bounds.contains(p)) return;
  cursorCol = p.x;
  cursorRow = p.y;
  if (backend_ != nullptr) backend_->setCursor(p.x, p.y);
}

void Screen::showCursor(bool block) {
  if (block) {
    cursorStart = 0;
    cursorEnd = colour ? 7 : 12;
  } else {
    cursorStart = colour ? 7 : 11;
    cursorEnd = colour ? 7 : 12;
  }
  if (backend_ != nullptr) {
    backend_->setCursorBlock(block);
    backend_->setCursorVisible(true);
  }
  cursorHidden = false;
}

void Screen::hideCursor() {
  if (cursorHidden) return;
  cursorHidden = true;
  if (backend_ != nullptr) backend_->setCursorVisible(false);
}

void Screen::fatalMessage(const char* text) {
  fill(bounds, 0x07, ' ');
  // The middle of 25 rows is 25 / 2 = row 12.
  putText(text, -1, 0x07, 0, (bounds.bottom - bounds.top + 1) / 2);
  flush();
}

void Screen::suspend() {
  if (backend_ == nullptr) return;
  setCursor(Point(0, bounds.bottom));
  // Goes straight to the backend, so cursorHidden keeps its value and resume can tell whether to
  // hide the cursor again.
  backend_->setCursorVisible(true);
  backend_->flush();
  backend_->close();
}

void Screen::resume() {
  if (backend_ == nullptr) return;
  if (!backend_->open()) return;
  takeBackendSize();
  bool wasHidden = cursorHidden;
  // hideCursor returns at once while the flag is set, so it is cleared first to let the call reach
  // the backend.
  cursorHidden = false;
  backend_->setCursor(cursorCol, cursorRow);
  if (wasHidden)
    hideCursor();
  else
    backend_->setCursorVisible(true);
}

bool Screen::followSize() {
  if (backend_ == nullptr || !backend_->updateSize()) return false;
  // Has to run before the cursor is sent on, since it resets a position that the new size has cut
  // off.
  takeBackendSize();
  backend_->setCursor(cursorCol, cursorRow);
  return true;
}

void Screen::takeBackendSize() {
  bounds = Rectangle(backend_->columns(), backend_->rows());
  // The cursor stays where it was when that cell is still on the screen.
  if (!bounds.contains(Point(cursorCol, cursorRow))) {
    cursorCol = 0;
    cursorRow = 0;
  }
}

void Screen::flush() {
  if (backend_ != nullptr) backend_->flush();
}

char32_t Screen::glyphAt(int x, int y) const {
  if (backend_ == nullptr || !bounds.contains(Point(x, y))) return 0;
  const char32_t c = cellCharacter(backend_->cell(x, y));
  const std::u32string& cluster = backend_->clusterText(c);
  return cluster.empty() ? c : cluster[0];
}

uint8_t Screen::characterAt(int x, int y) const {
  if (backend_ == nullptr || !bounds.contains(Point(x, y))) return 0;
  // A tail is answered here, before its cell's content is looked up as a character.
  if (isWideTail(backend_->cell(x, y))) return ' ';
  const char32_t c = glyphAt(x, y);
  if (c < 0x20 || c == 0x7F) return static_cast<uint8_t>(c);
  const int byte = cp437FromUnicode(c);
  return byte < 0 ? '?' : static_cast<uint8_t>(byte);
}

uint8_t Screen::attributeAt(int x, int y) const {
  if (backend_ == nullptr || !bounds.contains(Point(x, y))) return 0;
  return cellAttribute(backend_->cell(x, y));
}

}  // namespace tavik
