#include "ui/list_item.h"

#include <algorithm>

#include "ui/window.h"

namespace tavik {

void writeClipped(Window* window, const char* text, int length, int colourIndex, int x, int y,
                  const Rectangle& clip) {
  if (length <= 0 || y < clip.top || y > clip.bottom) return;
  int from = std::max(x, static_cast<int>(clip.left));
  int to = std::min(x + length - 1, static_cast<int>(clip.right));
  if (from > to) return;
  window->writeText(text + (from - x), to - from + 1, colourIndex, from, y);
}

void TextItem::drawItem(Window* window, const Rectangle& row, const Rectangle& clip,
                        int colourIndex) {
  if (!row.intersects(clip)) return;
  Rectangle r = row;
  r.intersect(clip);
  writeClipped(window, text_, colourIndex, row.left, row.top, r);
}

}  // namespace tavik
