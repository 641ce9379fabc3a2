/*
 * Draws text in three forms: one line of fixed length, several lines, and an object's own name.
 * The draw methods let VObject::draw go first and then clip to bounds, testing intersects
 * beforehand because intersect asserts on areas that don't meet. setText marks the control dirty
 * and leaves the drawing to a later draw.
 */
#include "ui/text.h"

#include <algorithm>

#include "ui/list_item.h"
#include "ui/window.h"

namespace tavik {

namespace {

// Limits columns and rows alike: longer lines are cut and further lines are dropped.
constexpr int kMaxSide = 127;

}  // namespace

// An empty text becomes one blank, so text_ is as long as the width of 1 given to VObject.
Text::Text(const std::string& text, std::string name)
    : VObject(std::max(static_cast<int>(text.size()), 1), 1, std::move(name)),
      text_(text.empty() ? std::string(1, ' ') : text) {}

Text::Text(const std::string& text, int length, std::string name)
    : VObject(std::max(length, 1), 1, std::move(name)) {
  text_ = text.substr(0, std::max(length, 1));
  text_.resize(std::max(length, 1), ' ');
}

void Text::setText(const std::string& text) {
  std::string cut = text.substr(0, text_.size());
  // The length stays the one given at construction: in a text of 8, "Hello" gets three blanks,
  // which also cover the end of a longer text shown before.
  cut.resize(text_.size(), ' ');
  text_ = cut;
  setcFlag(kControlDirty);
}

void Text::draw(const Rectangle& r) {
  VObject::draw(r);
  if (!r.intersects(bounds)) return;
  Rectangle clip = r;
  clip.intersect(bounds);
  window->writeText(text_.data(), static_cast<int>(text_.size()), colourIndex(), bounds.left, bounds.top, &clip);
}

MultiLineText::MultiLineText(const std::string& text, std::string name) : VObject(std::move(name)) {
  setText(text);
  // Needs the width_ and lines_ that setText has just worked out. A later setText doesn't touch
  // bounds.
  bounds = Rectangle(width_, std::max<int>(lines_.size(), 1));
}

MultiLineText::MultiLineText(const std::string& text, int count, std::string name)
    : MultiLineText(count > 0 ? text.substr(0, count) : text, std::move(name)) {}

void MultiLineText::setText(const std::string& text) {
  lines_.clear();
  size_t start = 0;
  // The body runs at least once, so an empty text gives one empty line. A closing "\n" adds an
  // empty last line.
  while (static_cast<int>(lines_.size()) < kMaxSide) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (static_cast<int>(line.size()) > kMaxSide) line.resize(kMaxSide);
    lines_.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  width_ = 1;
  for (const std::string& line : lines_) width_ = std::max<int>(width_, line.size());
  setcFlag(kControlDirty);
}

void MultiLineText::draw(const Rectangle& r) {
  VObject::draw(r);
  if (!r.intersects(bounds)) return;
  Rectangle clip = r;
  clip.intersect(bounds);
  for (int i = 0; i < static_cast<int>(lines_.size()); ++i) {
    int y = bounds.top + i;
    if (y < clip.top || y > clip.bottom) continue;
    const std::string& line = lines_[i];
    // With bounds.left 10 and clip.left 13 the first 3 characters are skipped. A line of 2 then
    // gets length -1 and isn't written, so the pointer never starts past its end.
    int from = clip.left - bounds.left;
    int length = std::min<int>(static_cast<int>(line.size()) - from, clip.width());
    if (length > 0) window->writeText(line.data() + from, length, colourIndex(), clip.left, y);
  }
}

Label::Label(std::string name) : VObject(std::max<int>(name.size(), 1), 1, name) {}

void Label::draw(const Rectangle& r) {
  VObject::draw(r);
  if (!r.intersects(bounds)) return;
  Rectangle clip = r;
  clip.intersect(bounds);
  writeClipped(window, name(), colourIndex(), bounds.left, bounds.top, clip);
}

std::string Text::describe(const char* label) {
  return VObject::describe(label) + "Text : '" + text_ + "'\n";
}

std::string Text::nameText() const {
  return VObject::nameText() + "'" + text_.substr(0, 10) + "'";
}

}  // namespace tavik
