/*
 * Lays children out in a line, using one set of code for columns and rows: "along" is the
 * cluster's direction and "across" the other. The size methods add up the children's limits along
 * and take the largest across, and arrange uses the results to size the cluster and place each
 * child. Setting a width or height arranges again, so a size below the minimum is raised back to
 * it.
 */
#include "ui/cluster.h"

#include <algorithm>

#include "platform/terminal_keys.h"
#include "ui/window.h"

namespace tavik {

// The tab stop bit is accepted in either word and must be removed from both: left in frame, it
// would make an unframed cluster count as framed and reserve a border.
Cluster::Cluster(std::string name, uint16_t alignment_, uint16_t frame_, bool vertical)
    : Group(std::move(name)),
      alignment(alignment_ & ~kClusterTabStop),
      frame(frame_ & ~kClusterTabStop),
      vertical_(vertical) {
  if ((alignment_ | frame_) & kClusterTabStop) state |= kStateTabStop;
}

VCluster::VCluster(std::initializer_list<VObject*> list, std::string name, uint16_t alignment,
                   uint16_t frame)
    : Cluster(std::move(name), alignment, frame, true) {
  addAll(list);
  arrange(true);
}

HCluster::HCluster(std::initializer_list<VObject*> list, std::string name, uint16_t alignment,
                   uint16_t frame)
    : Cluster(std::move(name), alignment, frame, false) {
  addAll(list);
  arrange(true);
}

int Cluster::sumOf(bool max) {
  int sum = 0;
  for (int i = 0; i < count(); ++i) {
    VObject* c = child(i);
    sum += vertical_ ? (max ? c->maxHeight() : c->minHeight()) : (max ? c->maxWidth() : c->minWidth());
  }
  // A cluster without children still measures 1, plus the border.
  return std::max(sum, 1) + border();
}

int Cluster::largestOf(bool max) {
  int largest = 1;
  for (int i = 0; i < count(); ++i) {
    VObject* c = child(i);
    largest = std::max(largest, vertical_ ? (max ? c->maxWidth() : c->minWidth())
                                          : (max ? c->maxHeight() : c->minHeight()));
  }
  // A title needs its length along the top edge.
  if (vertical_ && (frame & 0x20)) largest = std::max<int>(largest, name().size());
  return largest + border();
}

// In a row the title is compared with a width that already includes the border, hence its own 2: a
// name of 10 characters needs 12 columns. In a column largestOf adds the border afterwards.
int Cluster::minWidth() { return vertical_ ? largestOf(false) : std::max<int>(sumOf(false), (frame & 0x20) ? name().size() + 2 : 0); }
int Cluster::maxWidth() { return vertical_ ? largestOf(true) : std::max<int>(sumOf(true), (frame & 0x20) ? name().size() + 2 : 0); }
int Cluster::minHeight() { return vertical_ ? sumOf(false) : largestOf(false); }
int Cluster::maxHeight() { return vertical_ ? sumOf(true) : largestOf(true); }

void Cluster::setWidth(int w) {
  Group::setWidth(w);
  arrange(false);
}

void Cluster::setHeight(int h) {
  Group::setHeight(h);
  arrange(false);
}

void Cluster::arrange() { arrange(false); }

void Cluster::arrange(bool force) {
  // Sizing the cluster or aligning a child may lead back here; a nested call returns at once. The
  // flag must be cleared on every way out.
  if (arranging_) return;
  arranging_ = true;
  int minAcross = vertical_ ? minWidth() : minHeight();
  int minAlong = vertical_ ? minHeight() : minWidth();
  int maxAlong = vertical_ ? maxHeight() : maxWidth();
  int across = vertical_ ? bounds.width() : bounds.height();
  int along = vertical_ ? bounds.height() : bounds.width();
  // With force the cluster takes exactly its minimum size; without it, it only grows when too
  // small.
  if (force || across < minAcross) {
    if (vertical_) Group::setWidth(minAcross); else Group::setHeight(minAcross);
    across = minAcross;
  }
  if (force || along < minAlong) {
    if (vertical_) Group::setHeight(minAlong); else Group::setWidth(minAlong);
    along = minAlong;
  }
  int n = count();
  int extra = along - minAlong;
  // Slack is the room left over once every child has its maximum size. Only this is shared out by
  // the alignment rule.
  int slack = std::max(0, along - maxAlong);
  // Bits 0 and 1 hold the horizontal rule, bits 2 and 3 the vertical one.
  int rule = vertical_ ? (alignment & 12) : (alignment & 3);
  int offset = 0;
  int gap = 0;
  if (vertical_) {
    if (rule == kAlignBottom) offset = slack;
    else if (rule == kAlignVCenter) offset = slack / 2;
    else if (rule == kAlignVExpand) {
      // The remainder of the division is split between the ends: four children with a slack of 5
      // get gaps of 1 and an offset of 1. A single child has no gaps and is centred.
      gap = n > 1 ? slack / (n - 1) : 0;
      offset = (slack - (n - 1) * gap) / 2;
    }
  } else {
    if (rule == kAlignRight) offset = slack;
    else if (rule == kAlignHCenter) offset = slack / 2;
    else if (rule == kAlignHExpand) {
      gap = n > 1 ? slack / (n - 1) : 0;
      offset = (slack - (n - 1) * gap) / 2;
    }
  }
  Rectangle r = bounds;
  if (frame != 0) {
    if (r.width() > 2) r.setWidth(r.width() - 2);
    if (r.height() > 2) r.setHeight(r.height() - 2);
    if (vertical_) r.moveBy(1, offset + 1); else r.moveBy(offset + 1, 1);
  } else {
    if (vertical_) r.moveBy(0, offset); else r.moveBy(offset, 0);
  }
  // Children fill the cross direction by the cluster's rule and are
  // stretched along it into the room they may take.
  uint16_t childAlignment = vertical_ ? ((alignment & 3) | kAlignVExpand)
                                      : ((alignment & 12) | kAlignHExpand);
  for (int i = 0; i < n; ++i) {
    VObject* c = child(i);
    int minimum = vertical_ ? c->minHeight() : c->minWidth();
    int maximum = vertical_ ? c->maxHeight() : c->maxWidth();
    // Earlier children take the extra room first. Two children of minimum 1 and maximum 3 in a
    // length of 5 have 3 extra: the first becomes 3, leaving 1, and the second becomes 2.
    int size = std::max(1, std::min(maximum, minimum + extra));
    extra -= size - minimum;
    if (vertical_) r.setHeight(size); else r.setWidth(size);
    c->align(childAlignment, r);
    if (vertical_) r.moveBy(0, size + gap); else r.moveBy(size + gap, 0);
  }
  arranging_ = false;
}

void Cluster::draw(const Rectangle& r) {
  if (frame == 0) {
    Group::draw(r);
    return;
  }
  if (!r.intersects(bounds)) return;
  Rectangle clip = r;
  clip.intersect(bounds);
  VObject::draw(clip);
  uint16_t style = frame;
  // Bit 0x10 makes the frame follow the active state: 0x30 becomes 0x22 while active and 0x21
  // otherwise, double or single.
  if (style & 0x10) style = (style & ~0x1f) | ((control & kControlActive) ? 2 : 1);
  window->drawFrame(bounds, clip, colourIndex(), style, name());
  drawChildren(clip);
}

int Cluster::keypress(KeyboardEvent& event) {
  bool back = vertical_ ? event.key == kKeyUp : event.key == kKeyLeft;
  bool forward = vertical_ ? event.key == kKeyDown : event.key == kKeyRight;
  if (back || forward) {
    // When the focus can't move, the arrow key goes on to Group like any other key.
    if (incfocus(0, back)) return 1;
  }
  return Group::keypress(event);
}

namespace {

const char* const kHorizontalRules[] = {"HCenter", "Left", "Right", "HExpand"};
const char* const kVerticalRules[] = {"VCenter", "Top", "Bottom", "VExpand"};
const char* const kFrameNames[] = {"No", "Single", "Double", "Bold"};

}  // namespace

std::string Cluster::describe(const char* label) {
  std::string s = Group::describe(label);
  s += std::string("Align:") + kHorizontalRules[alignment & 3] + "," +
       kVerticalRules[(alignment >> 2) & 3] + "\n";
  const unsigned set = frame & 0x0f;
  // The name table has four entries, so larger values are not looked up.
  s += std::string(set < 4 ? kFrameNames[set] : "No") + " Border" +
       ((frame & kFrameTitle) ? " with title" : "") + "\n";
  return s;
}

}  // namespace tavik
