#include "ui/screen.h"

#include <cstring>

#include "common/fatal.h"
#include "platform/terminal_device.h"
#include "platform/terminal_restore.h"

namespace tavik {

Screen* screen = nullptr;

namespace {

int g_liveScreens = 0;
ScreenBackend* g_backend = nullptr;

uint16_t makeCell(uint8_t character, uint8_t attribute) {
  return static_cast<uint16_t>(character | (attribute << 8));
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
  if (!hooked) hooked = addAbortHook(restoreTerminalNow);
  g_backend = backend_ = backend;
  colour = backend->colour();
  hideCursor();
  setCursor(Point(0, 0));
  bounds = Rectangle(backend->columns(), backend->rows());
  fill(bounds, 0x07, ' ');
}

Screen::~Screen() {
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
  uint16_t value = makeCell(character, attribute);
  uint16_t* cells = backend_->cells();
  int columns = backend_->columns();
  for (int y = r.top; y <= r.bottom; ++y) {
    uint16_t* row = cells + y * columns;
    for (int x = r.left; x <= r.right; ++x) row[x] = value;
  }
}

void Screen::putText(const char* text, int length, uint8_t attribute, int column, int row) {
  if (backend_ == nullptr) return;
  if (length < 0) length = static_cast<int>(std::strlen(text));
  if (column + length - 1 > bounds.right) length = bounds.right - column + 1;
  if (length <= 0 || !bounds.contains(Point(column, row))) return;
  uint16_t* cell = backend_->cells() + row * backend_->columns() + column;
  for (int i = 0; i < length; ++i) cell[i] = makeCell(static_cast<uint8_t>(text[i]), attribute);
}

void Screen::scrollArea(const Rectangle& a, int n, uint8_t attribute) {
  if (!bounds.encloses(a)) assertFailure("this->encloses(a)", "SCREEN", __LINE__);
  if (backend_ == nullptr) return;
  int height = a.height();
  int width = a.width();
  if (n == 0 || n >= height || -n >= height) {
    fill(a, attribute, ' ');
    return;
  }
  uint16_t* cells = backend_->cells();
  int columns = backend_->columns();
  size_t bytes = static_cast<size_t>(width) * sizeof(uint16_t);
  if (n > 0) {
    for (int y = a.top; y + n <= a.bottom; ++y)
      std::memcpy(cells + y * columns + a.left, cells + (y + n) * columns + a.left, bytes);
    fill(Rectangle(a.left, a.bottom - n + 1, a.right, a.bottom), attribute, ' ');
  } else {
    int m = -n;
    for (int y = a.bottom; y - m >= a.top; --y)
      std::memcpy(cells + y * columns + a.left, cells + (y - m) * columns + a.left, bytes);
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
  putText(text, -1, 0x07, 0, (bounds.bottom - bounds.top + 1) / 2);
  flush();
}

void Screen::suspend() {
  if (backend_ == nullptr) return;
  setCursor(Point(0, bounds.bottom));
  backend_->setCursorVisible(true);
  backend_->flush();
  backend_->close();
}

void Screen::resume() {
  if (backend_ == nullptr) return;
  if (!backend_->open()) return;
  takeBackendSize();
  bool wasHidden = cursorHidden;
  cursorHidden = false;
  backend_->setCursor(cursorCol, cursorRow);
  if (wasHidden)
    hideCursor();
  else
    backend_->setCursorVisible(true);
}

bool Screen::followSize() {
  if (backend_ == nullptr || !backend_->updateSize()) return false;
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

uint8_t Screen::characterAt(int x, int y) const {
  if (backend_ == nullptr || !bounds.contains(Point(x, y))) return 0;
  return static_cast<uint8_t>(backend_->cell(x, y));
}

uint8_t Screen::attributeAt(int x, int y) const {
  if (backend_ == nullptr || !bounds.contains(Point(x, y))) return 0;
  return static_cast<uint8_t>(backend_->cell(x, y) >> 8);
}

}  // namespace tavik
