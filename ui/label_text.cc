/*
 * Measures labels, finds their hot letter and draws them. Each function goes by the first tilde
 * alone, so the width, the key and the drawn text agree. Drawing writes up to three pieces: the
 * text before the tilde, the hot letter, and the rest.
 */
#include "ui/label_text.h"

#include <cctype>

#include "ui/list_item.h"
#include "ui/window.h"

namespace tavik {

int labelWidth(const std::string& label) {
  int width = static_cast<int>(label.size());
  return label.find('~') != std::string::npos ? width - 1 : width;
}

int hotLetter(const std::string& label) {
  size_t at = label.find('~');
  // A tilde at the very end marks nothing.
  if (at == std::string::npos || at + 1 >= label.size()) return 0;
  // toupper needs a non-negative value, and a plain char may be negative.
  return std::toupper(static_cast<unsigned char>(label[at + 1]));
}

void drawLabel(Window* window, const std::string& label, int colourIndex, int x, int y) {
  size_t at = label.find('~');
  if (at == std::string::npos) {
    window->writeText(label, colourIndex, x, y);
    return;
  }
  window->writeText(label.data(), static_cast<int>(at), colourIndex, x, y);
  if (at + 1 >= label.size()) return;
  // The hot letter takes the tilde's column: e~Xit at x = 10 puts e at 10, X at 11 and the rest
  // from 12.
  window->writeText(label.data() + at + 1, 1, colourIndex ^ 4, x + static_cast<int>(at), y);
  window->writeText(label.data() + at + 2, static_cast<int>(label.size() - at - 2), colourIndex,
                    x + static_cast<int>(at) + 1, y);
}

void drawLabel(Window* window, const std::string& label, int colourIndex, int x, int y,
               const Rectangle& clip) {
  size_t at = label.find('~');
  if (at == std::string::npos) {
    writeClipped(window, label, colourIndex, x, y, clip);
    return;
  }
  int before = static_cast<int>(at);
  writeClipped(window, label.data(), before, colourIndex, x, y, clip);
  if (at + 1 >= label.size()) return;
  writeClipped(window, label.data() + at + 1, 1, colourIndex ^ 4, x + before, y, clip);
  writeClipped(window, label.data() + at + 2, static_cast<int>(label.size() - at - 2), colourIndex,
               x + before + 1, y, clip);
}

}  // namespace tavik
