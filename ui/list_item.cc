#include "ui/list_item.h"

#include <algorithm>

#include "ui/window.h"

namespace tavik {

void writeClipped(Window* window, const char* text, int length, int colourIndex, int x, int y,
                  const Rectangle& clip) {
  if (length <= 0 || y < clip.top || y > clip.bottom) return;
  // The window cuts by cells: a byte count is no column count in UTF-8.
  window->writeText(text, length, colourIndex, x, y, &clip);
}

void TextItem::drawItem(Window* window, const Rectangle& row, const Rectangle& clip,
                        int colourIndex) {
  if (!row.intersects(clip)) return;
  Rectangle r = row;
  r.intersect(clip);
  writeClipped(window, text_, colourIndex, row.left, row.top, r);
}

}  // namespace tavik
