/*
 * Shows help pages and the title index in framed modal windows and moves between them. Instead of
 * changing its content, a window closes and has the help file open a new one; links, index rows
 * and the paging keys all take this path through replaceBy. Links are buttons laid over the page
 * text and repaint the words they cover. A close is only posted, so the window lives on for a
 * while, and closing() keeps later input from opening more help.
 */
#include "ui/help_window.h"

#include <algorithm>

#include "platform/terminal_keys.h"
#include "ui/application.h"
#include "ui/colour_set.h"
#include "ui/help_file.h"
#include "ui/list_item.h"

namespace tavik {
namespace {

// A row of the index that knows its topic.
class IndexItem : public TextItem {
 public:
  IndexItem(const std::string& title, int topic) : TextItem(title), topic(topic) {}
  int topic;
};

}  // namespace

HelpKey::HelpKey(const std::string& label, int width, int topic)
    : Button(std::max(width, 1), 1, label, 0, false), topic(topic) {
  state |= kStateTabStop;
  hot = 0;
}

int HelpKey::action() {
  if (auto* help = dynamic_cast<HelpWindow*>(window)) help->replaceBy(topic);
  return 1;
}

void HelpKey::draw(const Rectangle& r) {
  VObject::draw(r);
  if (window == nullptr) return;
  // The label runs to the end of the page line, so it is cut to the width of the link. Padding
  // fills up a shorter label, so the focus colour covers the whole link.
  std::string text = name().substr(0, static_cast<std::size_t>(bounds.width()));
  text.resize(static_cast<std::size_t>(bounds.width()), ' ');
  window->writeText(text, (state & kStateFocused) ? 2 : 0, bounds.left, bounds.top);
}

HelpPage::HelpPage(const HelpTopic& topic)
    : Group("Help"), lines_(topic.lines), width_(std::max(topic.width, 1)),
      height_(std::max(topic.height, 1)) {
  bounds = Rectangle(width_, height_);
  for (const HelpLink& link : topic.links) {
    std::string label;
    // A link that points outside the text gets an empty label instead of an out-of-range substr;
    // it still becomes a key.
    if (link.row >= 0 && link.row < static_cast<int>(lines_.size()) && link.column >= 0 &&
        link.column < static_cast<int>(lines_[link.row].size()))
      label = lines_[link.row].substr(static_cast<std::size_t>(link.column));
    HelpKey* key = new HelpKey(label, link.width, link.topic);
    key->moveBy(link.column, link.row);
    add(key);
  }
  arrange();
}

void HelpPage::draw(const Rectangle& r) {
  if (window == nullptr) return;
  Rectangle area = bounds;
  if (!area.intersects(r)) return;
  area.intersect(r);
  const int colour = colourIndex() | 1;
  window->fillArea(' ', colour, area);
  for (int y = 0; y < static_cast<int>(lines_.size()) && y < bounds.height(); ++y) {
    const std::string& line = lines_[y];
    int length = std::min(static_cast<int>(line.size()), bounds.width());
    if (length > 0) window->writeText(line.data(), length, colour, bounds.left, bounds.top + y);
  }
  // The links must come after the text, which has just been written over the same cells.
  drawChildren(r);
}

HelpIndexList::HelpIndexList(HelpFile& file)
    : List(&titles_, "Help Index", kFrameSingle), file_(file) {
  for (const HelpIndexEntry& entry : file.index()) titles_.append(new IndexItem(entry.title, entry.topic));
}

HelpIndexList::~HelpIndexList() {
  titles_.deleteAll();
}

int HelpIndexList::activate() {
  if (selected < 0 || selected >= titles_.count()) return 0;
  // The cast holds because the constructor fills titles_ with nothing but IndexItem objects.
  int topic = static_cast<IndexItem*>(titles_.at(selected))->topic;
  if (auto* help = dynamic_cast<HelpWindow*>(window)) help->replaceBy(topic);
  return 1;
}

int HelpIndexList::escape() {
  if (window != nullptr) window->cancel();
  return 1;
}

HelpWindow::HelpWindow(HelpFile& file, VObject* content, int topic)
    : FramedWindow(content, content->name()), file(file), topic(topic) {
  colours = ColorHelp;
  attribute = colours[0];
  // Clicks on the frame reach the window even on a page without links.
  control |= kControlActive;
}

HelpWindow* HelpWindow::forTopic(HelpFile& file, int number, const HelpTopic& topic) {
  return new HelpWindow(file, new HelpPage(topic), number);
}

HelpWindow* HelpWindow::forIndex(HelpFile& file) {
  return new HelpWindow(file, new HelpIndexList(file), -1);
}

void HelpWindow::replaceBy(int n) {
  if (closing()) return;
  // The object must outlive this call, since file is still used below.
  cancel();
  if (n < 0) {
    file.showIndex();
  } else {
    file.showTopic(n);
  }
}

int HelpWindow::keypress(KeyboardEvent& event) {
  // Keys that arrive after the close was posted would open more help.
  if (closing()) return 1;
  switch (event.key) {
    case kKeyEsc:
      cancel();
      return 1;
    case kKeyF1:
      // From a page, F1 leads to the index; from the index it falls through to the help about
      // help.
      if (topic >= 0) {
        replaceBy(-1);
        return 1;
      }
      [[fallthrough]];
    case kKeyShiftF10:
      // Unlike replaceBy, this opens the new window first and closes the old one only if the title
      // was found, so a help file without that topic leaves the current window open.
      if (file.helpFor("Help for help")) cancel();
      return 1;
    case kKeyF9:
      if (file.helpFor("Keys help")) cancel();
      return 1;
    case kKeyPgUp:
      if (topic > 0) replaceBy(topic - 1);
      return 1;
    case kKeyPgDn:
      // Without the first test the index, whose topic is -1, would page on to topic 0.
      if (topic >= 0 && topic < file.topicCount() - 1) replaceBy(topic + 1);
      return 1;
  }
  return FramedWindow::keypress(event);
}

int HelpWindow::leftdown(MouseEvent& event) {
  // Window events come in absolute cells.
  if (topic >= 0 && event.y == bounds.top) {
    replaceBy(-1);
    return 1;
  }
  return FramedWindow::leftdown(event);
}

int HelpWindow::setfocus(int tab) {
  if (FramedWindow::setfocus(tab)) return 1;
  return VObject::setfocus(1);
}

int HelpWindow::rightclick(MouseEvent&) {
  cancel();
  return 1;
}

}  // namespace tavik
