/*
 * Sizes a window from its header and body and lays out the three children by row. The constructor
 * fits that size to the screen before it adds the children, and arrange then works from the
 * resulting bounds.
 */
#include "ui/panel.h"

#include <algorithm>

#include "ui/frame_objects.h"
#include "ui/screen.h"

namespace tavik {

Panel::Panel(VObject* header, VObject* body, std::string name, const ColorSet& colours,
             uint16_t alignment)
    : Window(name, colours), header(header), body(body) {
  int width = std::max(header->maxWidth(), body->maxWidth());
  // The two extra rows hold the header and the line: a body 10 rows high gives a window of 12.
  bounds = Rectangle(std::max(width, 1), std::max(body->maxHeight(), 1) + 2);
  if (screen != nullptr) {
    fitInto(screen->bounds);
    align(alignment, screen->bounds);
  }
  // Must exist before arrange, which uses it unconditionally.
  line = new Line(bounds.width(), name.empty() ? kFrameSingle : (kFrameSingle | kFrameTitle),
                  name);
  add(body);
  add(header);
  add(line);
  arrange();
  cursor = origin();
  placeByAlignment(alignment, nullptr, 0);
}

int Panel::naturalWidth() { return std::max({header->maxWidth(), body->maxWidth(), 1}); }

int Panel::naturalHeight() { return std::max(body->maxHeight(), 1) + 2; }

void Panel::arrange() {
  int width = bounds.width();
  int height = bounds.height();
  header->align(kAlignHExpand | kAlignVExpand, Rectangle(0, 0, width - 1, 0));
  line->align(kAlignHExpand | kAlignVExpand, Rectangle(0, 1, width - 1, 1));
  // With two rows or fewer the body's rectangle would end above its top, so the body keeps its old
  // bounds.
  if (height > 2) body->align(kAlignHExpand | kAlignVExpand, Rectangle(0, 2, width - 1, height - 1));
}

int Panel::setfocus(int tab) {
  if (current != nullptr) return current->setfocus(tab);
  return body->setfocus(tab);
}

int Panel::tabfocus(bool backward, bool wrap) { return body->tabfocus(backward, wrap); }

}  // namespace tavik
